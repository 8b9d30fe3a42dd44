-- The "shop" sample database: loaded into the current database by the sandbox and the tests.
-- Deterministic: the same rows every time, so that documents made from it can be compared.

SET NAMES utf8mb4;
SET foreign_key_checks = 0;
SET SESSION max_recursive_iterations = 100000;
DROP EVENT IF EXISTS purge_cancelled_orders;
DROP TRIGGER IF EXISTS order_items_before_insert;
DROP PROCEDURE IF EXISTS place_order;
DROP FUNCTION IF EXISTS order_total;
DROP VIEW IF EXISTS customer_sales;
DROP TABLE IF EXISTS order_items, orders, products, customers;
SET foreign_key_checks = 1;

CREATE TABLE customers (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  email VARCHAR(120) NOT NULL,
  full_name VARCHAR(100) NOT NULL,
  country CHAR(2) NOT NULL DEFAULT 'DE',
  created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  notes TEXT NULL COMMENT 'free text from the sales team',
  PRIMARY KEY (id),
  UNIQUE KEY uq_customers_email (email),
  KEY ix_customers_country (country)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COMMENT='people who buy';

CREATE TABLE products (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  sku VARCHAR(32) NOT NULL,
  name VARCHAR(200) NOT NULL,
  price DECIMAL(10,2) NOT NULL,
  stock INT NOT NULL DEFAULT 0,
  category ENUM('book','music','tool','toy') NOT NULL DEFAULT 'book',
  PRIMARY KEY (id),
  UNIQUE KEY uq_products_sku (sku),
  CONSTRAINT ck_products_price CHECK (price >= 0)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COMMENT='things for sale';

CREATE TABLE orders (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  customer_id INT UNSIGNED NOT NULL,
  ordered_at DATETIME NOT NULL,
  status ENUM('new','paid','shipped','cancelled') NOT NULL DEFAULT 'new',
  PRIMARY KEY (id),
  KEY ix_orders_customer (customer_id),
  CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) REFERENCES customers (id)
    ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COMMENT='one purchase';

CREATE TABLE order_items (
  order_id INT UNSIGNED NOT NULL,
  line_no SMALLINT UNSIGNED NOT NULL,
  product_id INT UNSIGNED NOT NULL,
  quantity INT UNSIGNED NOT NULL DEFAULT 1,
  unit_price DECIMAL(10,2) NOT NULL,
  PRIMARY KEY (order_id, line_no),
  KEY ix_order_items_product (product_id),
  CONSTRAINT fk_order_items_order FOREIGN KEY (order_id) REFERENCES orders (id) ON DELETE CASCADE,
  CONSTRAINT fk_order_items_product FOREIGN KEY (product_id) REFERENCES products (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COMMENT='lines of an order';

INSERT INTO customers (id, email, full_name, country, created_at, notes)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
SELECT i,
       CONCAT('customer', i, '@example.com'),
       CONCAT(ELT(1 + i % 8, 'Ada', 'Bruno', 'Chiara', 'Dmitri', 'Eva', 'Farid', 'Greta', 'Hugo'), ' ',
              ELT(1 + (i DIV 8) % 7, 'Meyer', 'Rossi', 'Novak', 'Dubois', 'Lindqvist', 'O''Brien', 'Kovacs')),
       ELT(1 + i % 5, 'DE', 'FR', 'IT', 'SE', 'IE'),
       TIMESTAMP('2024-01-01 08:00:00') + INTERVAL (i * 1373) MINUTE,
       IF(i % 10 = 0, CONCAT('VIP since ', 2015 + i % 9), NULL)
FROM n;

INSERT INTO products (id, sku, name, price, stock, category)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
SELECT i,
       CONCAT('SKU-', LPAD(i, 5, '0')),
       CONCAT(ELT(1 + i % 4, 'Book', 'Album', 'Hammer', 'Puzzle'), ' no. ', i),
       ROUND(1.99 + (i * 7919 % 10000) / 100, 2),
       (i * 37) % 250,
       ELT(1 + i % 4, 'book', 'music', 'tool', 'toy')
FROM n;

INSERT INTO orders (id, customer_id, ordered_at, status)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
SELECT i,
       1 + (i * 131) % 500,
       TIMESTAMP('2024-03-01 09:30:00') + INTERVAL (i * 257) MINUTE,
       ELT(1 + i % 7, 'new', 'paid', 'paid', 'shipped', 'shipped', 'shipped', 'cancelled')
FROM n;

INSERT INTO order_items (order_id, line_no, product_id, quantity, unit_price)
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5999)
SELECT 1 + i DIV 3, 1 + i % 3, p.id, 1 + i % 4, p.price
FROM n JOIN products p ON p.id = 1 + (i * 53) % 200;

CREATE VIEW customer_sales AS
SELECT c.id AS customer_id, c.full_name, COUNT(DISTINCT o.id) AS orders,
       SUM(oi.quantity * oi.unit_price) AS revenue
FROM customers c
JOIN orders o ON o.customer_id = c.id AND o.status <> 'cancelled'
JOIN order_items oi ON oi.order_id = o.id
GROUP BY c.id, c.full_name;

DELIMITER $$
CREATE FUNCTION order_total(p_order INT UNSIGNED) RETURNS DECIMAL(12,2)
READS SQL DATA
COMMENT 'sum of an order''s lines'
BEGIN
  DECLARE v_total DECIMAL(12,2);
  SELECT COALESCE(SUM(quantity * unit_price), 0) INTO v_total FROM order_items WHERE order_id = p_order;
  RETURN v_total;
END$$

CREATE PROCEDURE place_order(IN p_customer INT UNSIGNED, IN p_product INT UNSIGNED,
                             IN p_quantity INT UNSIGNED, OUT p_order INT UNSIGNED)
MODIFIES SQL DATA
BEGIN
  INSERT INTO orders (customer_id, ordered_at) VALUES (p_customer, NOW());
  SET p_order = LAST_INSERT_ID();
  INSERT INTO order_items (order_id, line_no, product_id, quantity, unit_price)
  SELECT p_order, 1, id, p_quantity, price FROM products WHERE id = p_product;
END$$

CREATE TRIGGER order_items_before_insert BEFORE INSERT ON order_items
FOR EACH ROW
BEGIN
  IF NEW.quantity = 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'quantity must be positive';
  END IF;
END$$
DELIMITER ;

CREATE EVENT purge_cancelled_orders
  ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 03:00:00'
  DISABLE
  COMMENT 'removes cancelled orders older than a year'
  DO DELETE FROM orders WHERE status = 'cancelled' AND ordered_at < NOW() - INTERVAL 1 YEAR;
