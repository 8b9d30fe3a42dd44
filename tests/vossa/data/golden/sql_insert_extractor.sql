INSERT INTO `shop.items`(`id`,`name`) VALUES(1, 'Ann');
INSERT INTO `shop.items`(`id`,`name`) VALUES(2, NULL);
