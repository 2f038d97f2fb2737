-- Velocon results, schema version 2, for PostgreSQL.
-- The program makes these tables itself when they are missing and its account may create tables. A database
-- administrator who keeps that right to himself runs this script once, and grants the lines' account
-- SELECT and INSERT on the four tables (nothing else).
CREATE TABLE velocon_schema (
  component      VARCHAR(40)  NOT NULL PRIMARY KEY,
  version        INTEGER      NOT NULL
);
INSERT INTO velocon_schema (component, version) VALUES ('results', 2);
-- One row per finished product or board. Its key is the serial number with the PC that made the row: a resend
-- from that PC is never a duplicate, and a product of another PC that drew the same number (a line's serial
-- number is its date and time) is a row of its own. A row read from a record file has no PC name.
CREATE TABLE results (
  serial_number  VARCHAR(32)  NOT NULL,
  product_key    VARCHAR(120) NOT NULL,  -- the physical product: its retests share it
  family         VARCHAR(12)  NOT NULL,  -- DV, SO, MI, PE, KV; BOOSTER, CONTROLLER, ACTIVATOR
  config_code    VARCHAR(60)  NOT NULL,
  order_nr       VARCHAR(60)  NOT NULL,
  to_nr          VARCHAR(20)  NOT NULL,
  passed         SMALLINT     NOT NULL,  -- 1 PASS, 0 FAIL
  test_time_ds   INTEGER      NOT NULL,  -- tenths of a second
  fw_version     VARCHAR(20)  NOT NULL,
  line_nr        INTEGER      NOT NULL,
  operating_mode SMALLINT     NOT NULL,
  pc_name        VARCHAR(64)  NOT NULL,
  started_at     TIMESTAMP    NOT NULL,  -- local time of the PC
  ended_at       TIMESTAMP    NOT NULL,
  prod_day       INTEGER      NOT NULL,  -- yyyymmdd of ended_at
  fail_step      VARCHAR(60)  NOT NULL,  -- empty for a PASS
  fail_cause     VARCHAR(20)  NOT NULL,
  fail_message   VARCHAR(400) NOT NULL,
  record_file    VARCHAR(260) NOT NULL,  -- the record file's name, empty when none
  PRIMARY KEY (serial_number, pc_name)
);
-- A product's history is looked up by its order number, TO number or configuration code (the serial number
-- has the key).
CREATE INDEX results_order ON results (order_nr);
CREATE INDEX results_to ON results (to_nr);
CREATE INDEX results_code ON results (config_code);
CREATE INDEX results_day ON results (prod_day, family, line_nr);
-- A product's results in time order, with what the dashboard counts of them: finding a product's first
-- result, for one row or for the whole table in one pass, reads this index alone.
CREATE INDEX results_product ON results (product_key, ended_at, serial_number) INCLUDE (prod_day, passed, family, line_nr);
-- The EEPROM image read back: 1000 whole numbers, comma-separated, address 000 first.
CREATE TABLE result_eeprom (
  serial_number  VARCHAR(32)  NOT NULL,
  pc_name        VARCHAR(64)  NOT NULL,
  image          TEXT         NOT NULL,
  PRIMARY KEY (serial_number, pc_name),
  FOREIGN KEY (serial_number, pc_name) REFERENCES results (serial_number, pc_name)
);
-- The addresses a failed comparison found different, one row each: the value the plan wanted and the value
-- read back.
CREATE TABLE result_mismatch (
  serial_number  VARCHAR(32)  NOT NULL,
  pc_name        VARCHAR(64)  NOT NULL,
  address        SMALLINT     NOT NULL,
  expected       INTEGER      NOT NULL,
  actual         INTEGER      NOT NULL,
  PRIMARY KEY (serial_number, pc_name, address),
  FOREIGN KEY (serial_number, pc_name) REFERENCES results (serial_number, pc_name)
);
CREATE INDEX result_mismatch_address ON result_mismatch (address);
