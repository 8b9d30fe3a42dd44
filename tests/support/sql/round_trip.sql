-- Objects whose CREATE text is easy to lose on the way through the catalogue and back: odd
-- defaults, every family of types, column checks, explicit and implicit table options, partitions,
-- system-versioned tables, keys with prefixes and descending parts, a reference into another
-- schema, ordered triggers with their definers, views with their options, routines as they were
-- written and events with composite schedules in a time zone of their own. Loaded into the current
-- database with ServerTest::load_sql_file.
--
-- The other schema is named after the current database with "_ext" appended; the test drops it.

SET @ext = CONCAT('`', REPLACE(DATABASE(), '`', '``'), '_ext`');
EXECUTE IMMEDIATE CONCAT('CREATE DATABASE ', @ext, ' CHARACTER SET latin1');
EXECUTE IMMEDIATE CONCAT('CREATE TABLE ', @ext, '.`parent` (`id` INT NOT NULL PRIMARY KEY) ENGINE=InnoDB');

CREATE TABLE `kinds` (
  `id` BIGINT(20) UNSIGNED ZEROFILL NOT NULL AUTO_INCREMENT,
  `small` SMALLINT(4) UNSIGNED ZEROFILL DEFAULT 7,
  `tiny` TINYINT(1) NOT NULL DEFAULT 0,
  `bits` BIT(3) NOT NULL DEFAULT b'101',
  `bin` VARBINARY(8) DEFAULT 0x616263,
  `fixed_bin` BINARY(4) DEFAULT NULL,
  `empty` VARCHAR(5) NOT NULL DEFAULT '',
  `space` VARCHAR(3) DEFAULT ' ',
  `quote` VARCHAR(10) DEFAULT 'it''s',
  `slash` VARCHAR(10) DEFAULT 'a\\b',
  `null_text` VARCHAR(10) DEFAULT 'NULL',
  `real_null` VARCHAR(10) DEFAULT NULL,
  `stamp` TIMESTAMP(3) NOT NULL DEFAULT CURRENT_TIMESTAMP(3) ON UPDATE CURRENT_TIMESTAMP(3),
  `moment` DATETIME DEFAULT CURRENT_TIMESTAMP,
  `day` DATE DEFAULT '2024-02-29',
  `at` TIME(2) DEFAULT '12:34:56.78',
  `yr` YEAR DEFAULT 2024,
  `uid` CHAR(36) DEFAULT uuid(),
  `calc` INT DEFAULT (1 + 2),
  `number_text` VARCHAR(5) DEFAULT '12',
  `f` FLOAT DEFAULT 1.5,
  `f2` FLOAT(7,3) DEFAULT NULL,
  `d` DOUBLE(10,4) NOT NULL DEFAULT -2.5,
  `money` DECIMAL(20,6) DEFAULT -0.5,
  `e` ENUM('a','b c','d''e') DEFAULT 'b c',
  `s` SET('x','y','z') NOT NULL DEFAULT 'x,z',
  `j` JSON,
  `latin` VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_bin DEFAULT 'x',
  `ascii` CHAR(2) CHARACTER SET ascii,
  `bin_text` VARCHAR(8) COLLATE utf8mb4_bin,
  `hidden` INT INVISIBLE DEFAULT 3,
  `pos` INT CHECK (`pos` >= 0),
  `ref` INT,
  `blob` BLOB,
  `mt` MEDIUMTEXT,
  `tt` TINYTEXT,
  `lb` LONGBLOB,
  `geo` GEOMETRY,
  `ip` INET6,
  `u` UUID DEFAULT 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11',
  `twice` INT AS (`pos` * 2) VIRTUAL,
  `kept` VARCHAR(20) AS (UPPER(`quote`)) PERSISTENT,
  PRIMARY KEY (`id`),
  KEY `ix_prefix` (`quote`(4), `day` DESC) COMMENT 'prefix, it''s',
  UNIQUE KEY `uq_pair` (`small`, `bits`),
  KEY `ix_hidden` (`hidden`) IGNORED,
  CONSTRAINT `ck_table` CHECK (`small` < 1000 OR `small` IS NULL)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci ROW_FORMAT=COMPACT COMMENT='every kind';

EXECUTE IMMEDIATE CONCAT('ALTER TABLE `kinds` ADD CONSTRAINT `fk_ext` FOREIGN KEY (`ref`) REFERENCES ', @ext,
  '.`parent` (`id`) ON DELETE SET NULL');

CREATE TABLE `legacy` (
  `id` INT NOT NULL,
  `name` VARCHAR(30) NOT NULL DEFAULT 'n/a',
  `note` VARCHAR(50) CHARACTER SET utf8mb4,
  PRIMARY KEY (`id`),
  KEY `ix_name` (`name`) USING BTREE
) ENGINE=MEMORY DEFAULT CHARSET=utf8mb3 MAX_ROWS=1000;

CREATE TABLE `aria_log` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `line` VARCHAR(200) NOT NULL,
  FULLTEXT KEY `ft_line` (`line`)
) ENGINE=Aria AVG_ROW_LENGTH=120 PAGE_CHECKSUM=1 TRANSACTIONAL=0 AUTO_INCREMENT=50;

CREATE TABLE `plain` (
  `id` INT NOT NULL PRIMARY KEY,
  `note` VARCHAR(10)
) ENGINE=MyISAM DELAY_KEY_WRITE=1 CHECKSUM=1;

CREATE TABLE `events_log` (
  `id` INT NOT NULL,
  `at` DATE NOT NULL,
  PRIMARY KEY (`id`, `at`)
) ENGINE=InnoDB
  PARTITION BY RANGE (YEAR(`at`))
  (PARTITION `p2023` VALUES LESS THAN (2024),
   PARTITION `p_rest` VALUES LESS THAN MAXVALUE);

CREATE TABLE `history` (
  `id` INT NOT NULL PRIMARY KEY,
  `price` DECIMAL(8,2) NOT NULL,
  `note` VARCHAR(20) WITHOUT SYSTEM VERSIONING
) WITH SYSTEM VERSIONING;

CREATE TABLE `periods` (
  `id` INT NOT NULL,
  `since` TIMESTAMP(6) GENERATED ALWAYS AS ROW START,
  `until` TIMESTAMP(6) GENERATED ALWAYS AS ROW END,
  PERIOD FOR SYSTEM_TIME (`since`, `until`)
) WITH SYSTEM VERSIONING;

DELIMITER //
CREATE TRIGGER `kinds_bi_1` BEFORE INSERT ON `kinds` FOR EACH ROW
SET NEW.`pos` = IFNULL(NEW.`pos`, 0)//

CREATE DEFINER='nobody'@'localhost' TRIGGER `kinds_bi_2` BEFORE INSERT ON `kinds` FOR EACH ROW
begin
    -- second, after the first
    set NEW.`quote` = trim(NEW.`quote`);
end//

CREATE TRIGGER `kinds_bu` BEFORE UPDATE ON `kinds` FOR EACH ROW
BEGIN
	SET NEW.`tiny` = 1;
  END//

CREATE FUNCTION `f_name`(p_id INT, p_suffix VARCHAR(10) CHARSET latin1) RETURNS varchar(40) CHARSET utf8mb3 COLLATE utf8mb3_bin
    READS SQL DATA
    DETERMINISTIC
    SQL SECURITY INVOKER
    COMMENT 'names, "quoted" and it''s'
begin
  declare v varchar(40);
  select concat(`quote`, p_suffix) into v from `kinds` where `id` = p_id;
  return v;
end//

CREATE PROCEDURE `p_touch`(IN `the id` INT UNSIGNED, INOUT counter DECIMAL(10,2), OUT note TEXT)
    MODIFIES SQL DATA
    COMMENT 'touches, it''s "safe"'
BEGIN
    UPDATE `kinds` SET `tiny` = 1 WHERE `id` = `the id`;
    SET counter = counter + 1;   -- counted
    SET note = 'done';
END//

CREATE AGGREGATE FUNCTION `f_count`(x INT) RETURNS INT
BEGIN
  DECLARE n INT DEFAULT 0;
  DECLARE CONTINUE HANDLER FOR NOT FOUND RETURN n;
  LOOP
    FETCH GROUP NEXT ROW;
    SET n = n + 1;
  END LOOP;
END//

CREATE PROCEDURE `p_empty`()
    NO SQL
BEGIN
END//
DELIMITER ;

CREATE ALGORITHM=MERGE SQL SECURITY INVOKER VIEW `v_kinds` AS
  SELECT `id`, `quote`, `pos` FROM `kinds` WHERE `pos` > 0
  WITH LOCAL CHECK OPTION;

CREATE VIEW `v_top` (`ident`, `said`) AS SELECT `id`, `quote` FROM `v_kinds` WHERE `id` < 100;

SET time_zone = '+05:00';
CREATE EVENT `ev_composite`
  ON SCHEDULE EVERY '1:30' HOUR_MINUTE STARTS '2031-01-01 00:00:00' ENDS '2032-06-30 12:00:00'
  ON COMPLETION PRESERVE DISABLE COMMENT 'every ninety minutes, it''s'
  DO UPDATE `kinds` SET `tiny` = 0 WHERE `tiny` = 1;
SET time_zone = DEFAULT;

DELIMITER //
CREATE EVENT `ev_once`
  ON SCHEDULE AT '2035-05-05 05:05:05'
  ON COMPLETION PRESERVE DISABLE
  DO BEGIN
    DELETE FROM `plain` WHERE `id` < 0;
    DELETE FROM `legacy` WHERE `id` < 0;
  END//
DELIMITER ;
