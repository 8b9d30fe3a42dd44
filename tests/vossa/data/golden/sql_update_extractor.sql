UPDATE `items` SET `id` = 1, `name` = 'Ann' WHERE `id` = 1 AND `name` = 'Ann' LIMIT 1;
UPDATE `items` SET `id` = 2, `name` = NULL WHERE `id` = 2 AND `name` IS NULL LIMIT 1;
