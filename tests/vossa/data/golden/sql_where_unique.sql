`name` = 'Ann'
OR `id`=2 AND `name` IS NULL