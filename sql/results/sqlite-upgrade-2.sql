-- Velocon results: from schema version 1 to version 2, for SQLite. The rows are kept: SQLite cannot change a
-- table's key in place, so each table is made anew and the rows copied over, in one transaction.
-- Version 2 keys a row on its serial number with the PC that made it, so that products of two line PCs that
-- drew the same serial number are both kept.
ALTER TABLE result_mismatch RENAME TO result_mismatch_v1;
ALTER TABLE result_eeprom RENAME TO result_eeprom_v1;
ALTER TABLE results RENAME TO results_v1;
DROP INDEX IF EXISTS results_day;
DROP INDEX IF EXISTS results_product;
DROP INDEX IF EXISTS result_mismatch_address;
CREATE TABLE results (
  serial_number  VARCHAR(32)  NOT NULL,
  product_key    VARCHAR(120) NOT NULL,
  family         VARCHAR(12)  NOT NULL,
  config_code    VARCHAR(60)  NOT NULL,
  order_nr       VARCHAR(60)  NOT NULL,
  to_nr          VARCHAR(20)  NOT NULL,
  passed         SMALLINT     NOT NULL,
  test_time_ds   INTEGER      NOT NULL,
  fw_version     VARCHAR(20)  NOT NULL,
  line_nr        INTEGER      NOT NULL,
  operating_mode SMALLINT     NOT NULL,
  pc_name        VARCHAR(64)  NOT NULL,
  started_at     TEXT         NOT NULL,
  ended_at       TEXT         NOT NULL,
  prod_day       INTEGER      NOT NULL,
  fail_step      VARCHAR(60)  NOT NULL,
  fail_cause     VARCHAR(20)  NOT NULL,
  fail_message   VARCHAR(400) NOT NULL,
  record_file    VARCHAR(260) NOT NULL,
  PRIMARY KEY (serial_number, pc_name)
);
CREATE TABLE result_eeprom (
  serial_number  VARCHAR(32)  NOT NULL,
  pc_name        VARCHAR(64)  NOT NULL,
  image          TEXT         NOT NULL,
  PRIMARY KEY (serial_number, pc_name),
  FOREIGN KEY (serial_number, pc_name) REFERENCES results (serial_number, pc_name)
);
CREATE TABLE result_mismatch (
  serial_number  VARCHAR(32)  NOT NULL,
  pc_name        VARCHAR(64)  NOT NULL,
  address        SMALLINT     NOT NULL,
  expected       INTEGER      NOT NULL,
  actual         INTEGER      NOT NULL,
  PRIMARY KEY (serial_number, pc_name, address),
  FOREIGN KEY (serial_number, pc_name) REFERENCES results (serial_number, pc_name)
);
INSERT INTO results (serial_number, product_key, family, config_code, order_nr, to_nr, passed, test_time_ds,
                     fw_version, line_nr, operating_mode, pc_name, started_at, ended_at, prod_day, fail_step,
                     fail_cause, fail_message, record_file)
  SELECT serial_number, product_key, family, config_code, order_nr, to_nr, passed, test_time_ds, fw_version,
         line_nr, operating_mode, pc_name, started_at, ended_at, prod_day, fail_step, fail_cause, fail_message,
         record_file FROM results_v1;
-- Under version 1 the serial number alone was the key: each EEPROM image and mismatch has one row of results.
INSERT INTO result_eeprom (serial_number, pc_name, image)
  SELECT e.serial_number, r.pc_name, e.image FROM result_eeprom_v1 e JOIN results_v1 r ON r.serial_number = e.serial_number;
INSERT INTO result_mismatch (serial_number, pc_name, address, expected, actual)
  SELECT m.serial_number, r.pc_name, m.address, m.expected, m.actual
  FROM result_mismatch_v1 m JOIN results_v1 r ON r.serial_number = m.serial_number;
DROP TABLE result_mismatch_v1;
DROP TABLE result_eeprom_v1;
DROP TABLE results_v1;
CREATE INDEX results_order ON results (order_nr);
CREATE INDEX results_to ON results (to_nr);
CREATE INDEX results_code ON results (config_code);
CREATE INDEX results_day ON results (prod_day, family, line_nr);
CREATE INDEX results_product ON results (product_key, ended_at, serial_number, prod_day, passed, family, line_nr);
CREATE INDEX result_mismatch_address ON result_mismatch (address);
UPDATE velocon_schema SET version = 2 WHERE component = 'results';
