DELETE FROM `shop`.`items` WHERE `id`=1 AND `name`='Ann' AND CAST(CONVERT(`name` USING utf8mb4) AS BINARY)=CAST(CONVERT('Ann' USING utf8mb4) AS BINARY) LIMIT 1;
DELETE FROM `shop`.`items` WHERE `id`=2 AND `name` IS NULL LIMIT 1;
