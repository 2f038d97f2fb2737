-- Velocon results: from schema version 1 to version 2, for PostgreSQL. The rows stay where they are.
-- Version 2 keys a row on its serial number with the PC that made it, so that products of two line PCs that
-- drew the same serial number are both kept. The program runs this itself, in one transaction, when its
-- account owns the tables; otherwise a database administrator runs it once. Every PC that writes results
-- needs the program that knows version 2: an older one keeps its results in its outbox until it is updated.
ALTER TABLE result_eeprom DROP CONSTRAINT result_eeprom_serial_number_fkey;
ALTER TABLE result_mismatch DROP CONSTRAINT result_mismatch_serial_number_fkey;
ALTER TABLE result_eeprom DROP CONSTRAINT result_eeprom_pkey;
ALTER TABLE result_mismatch DROP CONSTRAINT result_mismatch_pkey;
ALTER TABLE results DROP CONSTRAINT results_pkey;
ALTER TABLE results ADD PRIMARY KEY (serial_number, pc_name);
ALTER TABLE result_eeprom ADD COLUMN pc_name VARCHAR(64) NOT NULL DEFAULT '';
ALTER TABLE result_mismatch ADD COLUMN pc_name VARCHAR(64) NOT NULL DEFAULT '';
-- Under version 1 the serial number alone was the key: each EEPROM image and mismatch has one row of results.
UPDATE result_eeprom SET pc_name = r.pc_name FROM results r WHERE r.serial_number = result_eeprom.serial_number;
UPDATE result_mismatch SET pc_name = r.pc_name FROM results r WHERE r.serial_number = result_mismatch.serial_number;
ALTER TABLE result_eeprom ALTER COLUMN pc_name DROP DEFAULT;
ALTER TABLE result_mismatch ALTER COLUMN pc_name DROP DEFAULT;
ALTER TABLE result_eeprom ADD PRIMARY KEY (serial_number, pc_name);
ALTER TABLE result_eeprom ADD FOREIGN KEY (serial_number, pc_name) REFERENCES results (serial_number, pc_name);
ALTER TABLE result_mismatch ADD PRIMARY KEY (serial_number, pc_name, address);
ALTER TABLE result_mismatch ADD FOREIGN KEY (serial_number, pc_name) REFERENCES results (serial_number, pc_name);
CREATE INDEX results_order ON results (order_nr);
CREATE INDEX results_to ON results (to_nr);
CREATE INDEX results_code ON results (config_code);
UPDATE velocon_schema SET version = 2 WHERE component = 'results';
