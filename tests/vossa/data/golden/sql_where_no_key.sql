`id` = 1 AND `name` LIKE 'Ann'
OR `id` = 2 AND `name` IS NULL