`id`=1 AND `name`='Ann' AND CAST(CONVERT(`name` USING utf8mb4) AS BINARY)=CAST(CONVERT('Ann' USING utf8mb4) AS BINARY)
OR `id`=2 AND `name` IS NULL