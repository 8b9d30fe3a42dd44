INSERT INTO `shop`.`items`(`id`,`name`)
VALUES (1, 'Ann'),
  (2, NULL);