-- Local reference data shipped with the application. The sales areas the registration form
-- offers: each area names its parent by id, the top area having none. Values are text. A
-- row may come before its parent's row, and the reader must cope with that.
create table DB_600539TBasSaleArea (SaleAreaID text primary key,PSaleAreaID text,SaleAreaName text);
insert into DB_600539TBasSaleArea values ('100000','','全国');
insert into DB_600539TBasSaleArea values ('110000','100000','江川省');
insert into DB_600539TBasSaleArea values ('110100','110000','临河市');
-- A district listed before its city.
insert into DB_600539TBasSaleArea values ('110201','110200','北岸区');
insert into DB_600539TBasSaleArea values ('110101','110100','东城区');
insert into DB_600539TBasSaleArea values ('110102','110100','西湖区');
insert into DB_600539TBasSaleArea values ('110200','110000','青岚市');
insert into DB_600539TBasSaleArea values ('110202','110200','南郊区');
insert into DB_600539TBasSaleArea values ('120000','100000','平原省');
insert into DB_600539TBasSaleArea values ('120100','120000','安宁市');
insert into DB_600539TBasSaleArea values ('120101','120100','中心区');
insert into DB_600539TBasSaleArea values ('120102','120100','高新区');
