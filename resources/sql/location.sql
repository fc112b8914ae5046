-- The position samples waiting to be sent, one row per sample. Rows are read with
-- "select *", so the column order is part of the format: the row id, then latitude and
-- longitude in millionths of a degree, the device time of the sample in seconds since 1970,
-- and the enterprise the sample belongs to.
create table location (id integer primary key autoincrement,latitude integer,longitude integer,timestamp real,enterprisenumber integer);

-- The enterprise's map favourites (the copy of this file in an enterprise's folder). Places
-- are read with "select *", so the order is part of the format: a row id the store does not
-- use, the favourite's id as upper-case GUID text, the address parts, the formatted address,
-- the position in degrees and the user's title.
create table annotationfavorite (id integer primary key autoincrement,annotationid text,streetnumber text,streetname text,district text,city text,province text,straddress text,latitude real,longitude real,title text);
-- Favourite routes: the id as upper-case GUID text, the title and the kind of route.
create table routefavorite (routeid text,title text,type integer);
