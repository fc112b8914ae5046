-- The enterprise's clear data-source database: one table per data source, listed in the
-- master table with its data-source id and the date of its last change, and the list of the
-- offline data-source files taken from the server. Both tables begin with a row id that the
-- client reads by position and never writes.
create table obrin_sqlite_master (id integer primary key autoincrement,tablename text,dsname text,dsid text,modifydate text);
create table offlinedslist (id integer primary key autoincrement,dsid text,dsname text,dsupdatedate text,dsfiledldate text,datachangetime text,isemptydata text);
