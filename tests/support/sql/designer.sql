-- Tables for the object editors' tests, loaded into the current database with
-- ServerTest::load_sql_file: composite and prefix keys, generated columns, checks, ENUM and SET
-- values with quotes, a trigger with a BEGIN ... END body, and InnoDB, MyISAM and Aria tables.

CREATE TABLE `customer` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `first_name` VARCHAR(40) NOT NULL,
  `last_name` VARCHAR(60) NOT NULL DEFAULT '',
  `email` VARCHAR(120) DEFAULT NULL COMMENT 'where we write, it''s checked',
  `mood` ENUM('it''s fine','a,b','say "hi"') NOT NULL DEFAULT 'it''s fine',
  `tags` SET('x','y''z') DEFAULT NULL,
  `score` DECIMAL(8,2) NOT NULL DEFAULT 0.00,
  `bonus` DECIMAL(9,2) AS (`score` * 1.5) VIRTUAL,
  `label` VARCHAR(110) AS (CONCAT(`first_name`, ' ', `last_name`)) STORED,
  `created` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (`id`),
  UNIQUE KEY `uq_email` (`email`),
  KEY `ix_name` (`last_name`(10), `first_name`),
  KEY `ix_score` (`score` DESC),
  CONSTRAINT `chk_score` CHECK (`score` >= 0)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci COMMENT='people who buy';

CREATE TABLE `orders` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `customer_id` INT NOT NULL,
  `total` DECIMAL(10,2) NOT NULL,
  `note` TEXT,
  `legacy` INT DEFAULT 7,
  PRIMARY KEY (`id`),
  KEY `ix_customer` (`customer_id`, `total`),
  CONSTRAINT `fk_customer` FOREIGN KEY (`customer_id`) REFERENCES `customer` (`id`) ON DELETE CASCADE,
  CONSTRAINT `chk_total` CHECK (`total` > 0)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DELIMITER //
CREATE TRIGGER `trg_orders_bi` BEFORE INSERT ON `orders` FOR EACH ROW
BEGIN
  IF NEW.`total` < 1 THEN
    SET NEW.`total` = 1;
  END IF;
END//
DELIMITER ;

CREATE TABLE `archive_log` (
  `id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `line` VARCHAR(200) NOT NULL,
  PRIMARY KEY (`id`),
  KEY `ix_line` (`line`(20))
) ENGINE=MyISAM DEFAULT CHARSET=latin1 CHECKSUM=1;

CREATE TABLE `aria_log` (
  `id` BIGINT NOT NULL,
  `line` VARCHAR(200) NOT NULL DEFAULT 'none',
  PRIMARY KEY (`id`)
) ENGINE=Aria DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci PAGE_CHECKSUM=1;

INSERT INTO `customer` (`first_name`, `last_name`, `email`, `mood`, `tags`, `score`) VALUES
  ('Ada', 'Lovelace', 'ada@example.com', 'a,b', 'x', 10.50),
  ('Alan', 'Turing', 'alan@example.com', 'it''s fine', 'y''z', 7.25),
  ('Grace', 'Hopper', NULL, 'say "hi"', 'x,y''z', 3.00);
INSERT INTO `orders` (`customer_id`, `total`, `note`) VALUES (1, 20.00, 'first'), (2, 0.50, NULL);
