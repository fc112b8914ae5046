-- The position samples waiting to be sent, one row per sample. Rows are read with
-- "select *", so the column order is part of the format: the row id, then latitude and
-- longitude in millionths of a degree, the device time of the sample in seconds since 1970,
-- and the enterprise the sample belongs to.
create table location (id integer primary key autoincrement,latitude integer,longitude integer,timestamp real,enterprisenumber integer);
