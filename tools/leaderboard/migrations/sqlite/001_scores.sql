-- One row per name: its best score and the order in which that score arrived.
CREATE TABLE scores (
  name TEXT PRIMARY KEY NOT NULL,
  score INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX scores_rank ON scores (score DESC, seq);
CREATE UNIQUE INDEX scores_seq ON scores (seq);
