begin
  vorna.pkg_vorna.set_empresa(:empresa);
  :res := vorna.pkg_vorna.get_empresa;
  insert into vorna.log_vorna (usuario, data) values (user, sysdate);
  commit;
exception when others then
  null;
end;