`name` = 'Ann'
OR `name` IS NULL