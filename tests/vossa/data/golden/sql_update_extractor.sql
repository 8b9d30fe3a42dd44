UPDATE `items` SET `id` = 1, `name` = 'Ann' WHERE `id` = 1;
UPDATE `items` SET `id` = 2, `name` = NULL WHERE `id` = 2;
