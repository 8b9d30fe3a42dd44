DELETE FROM `shop`.`items` WHERE `id` = 1 AND `name` = 'Ann' LIMIT 1;
DELETE FROM `shop`.`items` WHERE `id` = 2 AND `name` IS NULL LIMIT 1;
