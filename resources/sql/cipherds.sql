-- The enterprise's encrypted data-source database ("enc_" tables), listed in the master
-- table like the clear one.
create table obrin_sqlite_master (tablename text,dsname text,dsid text,modifydate text);
