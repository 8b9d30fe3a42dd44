`id`=1 AND `name`='Ann' AND CAST(CONCAT(`name`) AS BINARY)=CAST(CONCAT(LEFT(`name`, 0), 'Ann') AS BINARY)
OR `id`=2 AND `name` IS NULL