-- One row per name: its best score and the order in which that score arrived.
CREATE TABLE scores (
  name TEXT PRIMARY KEY NOT NULL,
  score INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX scores_rank ON scores (score DESC, seq);
-- The next arrival number, taken a batch at a time by the one writer.
CREATE TABLE arrivals (id INTEGER PRIMARY KEY CHECK (id = 1), next INTEGER NOT NULL);
INSERT INTO arrivals VALUES (1, 1);
