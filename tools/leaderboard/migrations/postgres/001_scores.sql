-- One row per name: its best score and the order in which that score arrived.
CREATE SEQUENCE scores_seq;
CREATE TABLE scores (
  name text PRIMARY KEY,
  score bigint NOT NULL,
  seq bigint NOT NULL DEFAULT nextval('scores_seq'),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX scores_rank ON scores (score DESC, seq);
