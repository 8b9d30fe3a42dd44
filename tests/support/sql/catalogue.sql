-- One object of every kind the catalogue readers fill, loaded into the current database with
-- ServerTest::load_sql_file. Names hold quotes and backquotes on purpose.
--
-- Accounts are server-wide: their names end in the current database's name (unique per test), and
-- the test drops them in its teardown:
--   user  'cat_u`ser_<database>'@'localhost'
--   roles 'cat_r''ole_<database>' and 'cat_reader_<database>'

CREATE TABLE `region` (
  `country` CHAR(2) NOT NULL,
  `code` INT UNSIGNED NOT NULL,
  `name` VARCHAR(100) NOT NULL DEFAULT '' COMMENT 'display name, it''s shown',
  `price` DECIMAL(10,2) NOT NULL DEFAULT 0.00,
  `ratio` DOUBLE NOT NULL DEFAULT 1,
  `created` DATETIME(3) NOT NULL DEFAULT CURRENT_TIMESTAMP(3) ON UPDATE CURRENT_TIMESTAMP(3),
  `note` TEXT,
  `shape` POINT NOT NULL,
  `flag` TINYINT(1) NOT NULL DEFAULT 1,
  PRIMARY KEY (`country`, `code`),
  UNIQUE KEY `uq_name` (`name`(20), `code` DESC),
  FULLTEXT KEY `ft_note` (`note`),
  SPATIAL KEY `sp_shape` (`shape`),
  KEY `ix_price` (`price` DESC, `created`) COMMENT 'by price'
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci STATS_PERSISTENT=1 COMMENT='regions, it''s';

CREATE TABLE `it's ``odd``` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `country` CHAR(2) NOT NULL,
  `code` INT UNSIGNED NOT NULL,
  `qty` SMALLINT NOT NULL DEFAULT 1,
  `total` DECIMAL(12,3) AS (`qty` * 2.5) STORED,
  `half` INT AS (`qty` DIV 2) VIRTUAL,
  `mood` ENUM('it''s','fine','a,b') NOT NULL DEFAULT 'it''s',
  `tags` SET('x','y''z') DEFAULT 'x,y''z',
  `label` VARCHAR(40) DEFAULT 'say "hi", it''s \\ ok',
  `blank` VARCHAR(10) NOT NULL DEFAULT '',
  `maybe` VARCHAR(10) DEFAULT NULL,
  `word` VARCHAR(10) DEFAULT 'NULL',
  `col``q'uote` INT NOT NULL,
  PRIMARY KEY (`code`, `id`),
  KEY `ix_id` (`id`),
  KEY `ix_country_code` (`country`, `code`),
  CONSTRAINT `fk_it's` FOREIGN KEY (`country`, `code`) REFERENCES `region` (`country`, `code`)
    ON DELETE CASCADE ON UPDATE RESTRICT,
  CONSTRAINT `chk_qty` CHECK (`qty` > 0)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci COMMENT 'it''s odd';

DELIMITER //
CREATE TRIGGER `trg_it's` BEFORE INSERT ON `it's ``odd``` FOR EACH ROW
BEGIN
  SET NEW.`qty` = GREATEST(NEW.`qty`, 1);
END//

CREATE FUNCTION `f_add`(a INT, b INT) RETURNS INT DETERMINISTIC COMMENT 'adds, it''s simple'
RETURN a + b//

CREATE PROCEDURE `p_io`(IN x INT, OUT y INT, INOUT z VARCHAR(10)) READS SQL DATA
BEGIN
  SET y = x * 2;
  SET z = CONCAT(z, '!');
END//
DELIMITER ;

CREATE VIEW `v_cheap` AS
  SELECT `country`, `code`, `name` FROM `region` WHERE `price` < 10 AND `name` <> 'x=y'
  WITH CASCADED CHECK OPTION;

CREATE EVENT `ev_tick` ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DISABLE COMMENT 'ticks'
  DO DELETE FROM `region` WHERE 1 = 0;

SET @user = CONCAT('cat_u`ser_', DATABASE());
SET @role = CONCAT('cat_r''ole_', DATABASE());
SET @reader = CONCAT('cat_reader_', DATABASE());
SET @db = CONCAT('`', REPLACE(DATABASE(), '`', '``'), '`');
SET @account = CONCAT(QUOTE(@user), '@''localhost''');

EXECUTE IMMEDIATE CONCAT('CREATE USER ', @account,
  ' IDENTIFIED BY ''s3cret'' WITH MAX_QUERIES_PER_HOUR 100 PASSWORD EXPIRE NEVER');
EXECUTE IMMEDIATE CONCAT('CREATE ROLE ', QUOTE(@role));
EXECUTE IMMEDIATE CONCAT('CREATE ROLE ', QUOTE(@reader));

EXECUTE IMMEDIATE CONCAT('GRANT PROCESS ON *.* TO ', @account, ' WITH GRANT OPTION');
EXECUTE IMMEDIATE CONCAT('GRANT SELECT, INSERT ON ', @db, '.* TO ', @account);
EXECUTE IMMEDIATE CONCAT('GRANT SELECT, UPDATE ON ', @db, '.`region` TO ', @account, ' WITH GRANT OPTION');
EXECUTE IMMEDIATE CONCAT('GRANT SELECT (`name`), UPDATE (`name`, `price`) ON ', @db, '.`region` TO ', @account);
EXECUTE IMMEDIATE CONCAT('GRANT EXECUTE ON FUNCTION ', @db, '.`f_add` TO ', @account);

EXECUTE IMMEDIATE CONCAT('GRANT SHOW DATABASES ON *.* TO ', QUOTE(@role));
EXECUTE IMMEDIATE CONCAT('GRANT DELETE ON ', @db, '.* TO ', QUOTE(@role));
EXECUTE IMMEDIATE CONCAT('GRANT EXECUTE, ALTER ROUTINE ON PROCEDURE ', @db, '.`p_io` TO ', QUOTE(@role));
EXECUTE IMMEDIATE CONCAT('GRANT SELECT ON ', @db, '.`it''s ``odd``` TO ', QUOTE(@reader));

EXECUTE IMMEDIATE CONCAT('GRANT ', QUOTE(@reader), ' TO ', QUOTE(@role));
EXECUTE IMMEDIATE CONCAT('GRANT ', QUOTE(@role), ' TO ', @account, ' WITH ADMIN OPTION');
EXECUTE IMMEDIATE CONCAT('SET DEFAULT ROLE ', QUOTE(@role), ' FOR ', @account);
