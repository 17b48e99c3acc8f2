-- A small database with orphans in both relations, made through the embedded engine.
create table EXP_EXAMESPEDIDOS (PED_COD integer not null, EXP_COD integer not null);
create table LAU_LAUDO (PED_COD integer not null, EXP_COD integer not null);
create table RES_RESULTADO (PED_COD integer not null, EXP_COD integer not null);

set term ^;
execute block as
  declare p integer = 1;
  declare e integer;
begin
  while (p <= 40) do
  begin
    e = 1;
    while (e <= 5) do
    begin
      insert into EXP_EXAMESPEDIDOS values (:p, :e);
      -- every requested exam has its report, but for a few; a few reports have two rows
      if (mod(p * 7 + e, 23) <> 0) then
        insert into LAU_LAUDO values (:p, :e);
      if (mod(p + e, 17) = 0) then
        insert into LAU_LAUDO values (:p, :e);
      if (mod(p * 3 + e, 4) = 0) then
        insert into RES_RESULTADO values (:p, :e);
      e = e + 1;
    end
    p = p + 1;
  end
end^
set term ;^

-- reports of exams that were never requested, results of reports that do not exist
insert into LAU_LAUDO values (41, 1);
insert into LAU_LAUDO values (41, 2);
insert into LAU_LAUDO values (57, 9);
insert into RES_RESULTADO values (42, 3);
insert into RES_RESULTADO values (99, 1);
insert into RES_RESULTADO values (99, 1);
commit;
