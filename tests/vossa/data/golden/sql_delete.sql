DELETE FROM `shop`.`items` WHERE `id` = 1;
DELETE FROM `shop`.`items` WHERE `id` = 2;
