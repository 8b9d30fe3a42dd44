UPDATE `items` SET `id` = 1 WHERE `name` = 'Ann';
UPDATE `items` SET `id` = 2 WHERE `name` IS NULL LIMIT 1;
