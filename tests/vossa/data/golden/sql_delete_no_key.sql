DELETE FROM `shop`.`items` WHERE `id`=1 AND `name`='Ann' AND CAST(CONCAT(`name`) AS BINARY)=CAST(CONCAT(LEFT(`name`, 0), 'Ann') AS BINARY) LIMIT 1;
DELETE FROM `shop`.`items` WHERE `id`=2 AND `name` IS NULL LIMIT 1;
