UPDATE `shop`.`items` SET `name` = 'Ann' WHERE `id` = 1;
UPDATE `shop`.`items` SET `name` = NULL WHERE `id` = 2;
