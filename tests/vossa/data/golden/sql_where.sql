`id` = 1
OR `id` = 2