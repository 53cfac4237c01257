{ Plays the ERP as the Delphi program it is: loads the module DLL, declares its four exports as
  the ERP declares them (register for DBSyncXE, Ex_F_ApuracaoAgregarCarnes and LibExit, stdcall
  for SetEmpresa, Modal a Boolean, the parameter block a PAnsiChar of CR LF lines) and runs whole
  sessions one after the other in this one process, as an ERP that loads the module each time its
  menu entry is used.

    pascal_host DLL SERVER USER COMPANY CYCLE...      (the password in AGREGAR_PASSWORD)

  Each CYCLE loads the DLL, calls DBSyncXE (DEFAULT COMPANY 2), SetEmpresa(COMPANY) and one modal
  Ex_F_ApuracaoAgregarCarnes, then:
    completo       LibExit and FreeLibrary;
    sem-libexit    FreeLibrary without LibExit;
    fica-libexit   LibExit, and the DLL stays loaded until the process ends (last cycle only);
    fica           neither: the process ends with the session open (last cycle only).
  After each FreeLibrary it checks that GetModuleHandle no longer finds the DLL and prints the
  process's private memory. The module's window automation (AGREGAR_AUTOMACAO) presses the window's
  buttons; after each cycle its folder is renamed FOLDER-ciclo-N, so that the next load starts an
  empty one. This program knows only the four exports: whether a call failed shows in the
  automation's record of the error boxes. Exit code 0 when every cycle unloaded as it should. }
program pascal_host;

{$mode delphi}
{$apptype console}

uses
  Windows, SysUtils;

type
  TDBSyncXE = procedure(Reservado1, Reservado2: Integer; Parametros: PAnsiChar); register;
  TSetEmpresa = procedure(Empresa: Double); stdcall;
  TEx_F_ApuracaoAgregarCarnes = procedure(Reservado: Integer; Modal: Boolean); register;
  TLibExit = procedure; register;

var
  CaminhoDll, NomeDll, Automacao: string;
  Parametros: AnsiString;
  Empresa: Double;
  Falhou: Boolean = False;

procedure Falha(const Texto: string);
begin
  WriteLn('FALHA: ', Texto);
  Falhou := True;
end;

function Exportacao(Biblioteca: HMODULE; const Nome: AnsiString): Pointer;
begin
  Result := GetProcAddress(Biblioteca, PAnsiChar(Nome));
  if Result = nil then
  begin
    WriteLn('FALHA: o módulo não exporta ', Nome);
    Halt(1);
  end;
end;

{ The process's committed private memory (its heaps and allocations, not the mapped images), summed
  over its address space (GetProcessMemoryInfo's PrivateUsage reads 0 under the checks' Wine). }
function MemoriaPrivadaKiB: Int64;
var
  Endereco: PtrUInt;
  Regiao: MEMORY_BASIC_INFORMATION;
begin
  Result := 0;
  Endereco := 0;
  while VirtualQuery(Pointer(Endereco), @Regiao, SizeOf(Regiao)) = SizeOf(Regiao) do
  begin
    if (Regiao.State = MEM_COMMIT) and (Regiao._Type = MEM_PRIVATE) then
      Inc(Result, Regiao.RegionSize);
    if PtrUInt(Regiao.BaseAddress) + Regiao.RegionSize <= Endereco then
      Break;
    Endereco := PtrUInt(Regiao.BaseAddress) + Regiao.RegionSize;
  end;
  Result := Result div 1024;
end;

{ Where the DLL lies in memory, from its PE header (SizeOfImage), for reading a trace of the run. }
procedure MostraModulo(Ciclo: Integer; Biblioteca: HMODULE);
var
  Cabecalho: PtrUInt;
begin
  Cabecalho := PtrUInt(Biblioteca) + PCardinal(PtrUInt(Biblioteca) + $3C)^;
  WriteLn(Format('ciclo %d: LoadLibrary: módulo em %.8x-%.8x',
    [Ciclo, PtrUInt(Biblioteca), PtrUInt(Biblioteca) + PCardinal(Cabecalho + $50)^]));
end;

procedure Descarrega(Ciclo: Integer; Biblioteca: HMODULE);
begin
  if not FreeLibrary(Biblioteca) then
    Falha(Format('ciclo %d: FreeLibrary falhou (erro %d)', [Ciclo, GetLastError]))
  else if GetModuleHandleA(PAnsiChar(AnsiString(NomeDll))) <> 0 then
    Falha(Format('ciclo %d: FreeLibrary devolveu TRUE, mas o módulo continua carregado', [Ciclo]))
  else
    WriteLn(Format('ciclo %d: FreeLibrary: o módulo saiu do processo', [Ciclo]));
  WriteLn(Format('ciclo %d: memória privada %d KiB', [Ciclo, MemoriaPrivadaKiB]));
end;

procedure GuardaAutomacao(Ciclo: Integer);
var
  Destino: string;
begin
  if Automacao = '' then
    Exit;
  Destino := Format('%s-ciclo-%d', [Automacao, Ciclo]);
  if not MoveFileA(PAnsiChar(AnsiString(Automacao)), PAnsiChar(AnsiString(Destino))) then
    Falha(Format('ciclo %d: a pasta da automação não pôde ser guardada em %s', [Ciclo, Destino]));
end;

procedure Sessao(Ciclo: Integer; const Tipo: string);
var
  Biblioteca: HMODULE;
  DBSyncXE: TDBSyncXE;
  SetEmpresa: TSetEmpresa;
  Ex_F_ApuracaoAgregarCarnes: TEx_F_ApuracaoAgregarCarnes;
  LibExit: TLibExit;
begin
  Biblioteca := LoadLibraryA(PAnsiChar(AnsiString(CaminhoDll)));
  if Biblioteca = 0 then
  begin
    WriteLn(Format('FALHA: ciclo %d: LoadLibrary(%s): erro %d', [Ciclo, CaminhoDll, GetLastError]));
    Halt(1);
  end;
  MostraModulo(Ciclo, Biblioteca);
  DBSyncXE := TDBSyncXE(Exportacao(Biblioteca, 'DBSyncXE'));
  SetEmpresa := TSetEmpresa(Exportacao(Biblioteca, 'SetEmpresa'));
  Ex_F_ApuracaoAgregarCarnes := TEx_F_ApuracaoAgregarCarnes(
    Exportacao(Biblioteca, 'Ex_F_ApuracaoAgregarCarnes'));
  LibExit := TLibExit(Exportacao(Biblioteca, 'LibExit'));

  // The ignored arguments carry noise: the module must not read them.
  DBSyncXE(Integer($DEAD0001), Integer($DEAD0002), PAnsiChar(Parametros));
  SetEmpresa(Empresa);
  Ex_F_ApuracaoAgregarCarnes(Integer($DEAD0003), True);
  WriteLn(Format('ciclo %d: DBSyncXE, SetEmpresa e Ex_F_ApuracaoAgregarCarnes (modal) voltaram', [Ciclo]));
  if (Tipo = 'completo') or (Tipo = 'fica-libexit') then
  begin
    LibExit;
    WriteLn(Format('ciclo %d: LibExit voltou', [Ciclo]));
  end;
  if (Tipo = 'completo') or (Tipo = 'sem-libexit') then
    Descarrega(Ciclo, Biblioteca)
  else
    WriteLn(Format('ciclo %d: o módulo fica carregado até o fim do processo', [Ciclo]));
  GuardaAutomacao(Ciclo);
end;

function TipoValido(const Tipo: string; Ultimo: Boolean): Boolean;
begin
  Result := (Tipo = 'completo') or (Tipo = 'sem-libexit')
    or (Ultimo and ((Tipo = 'fica') or (Tipo = 'fica-libexit')));
end;

var
  Ciclo: Integer;
begin
  if ParamCount < 5 then
  begin
    WriteLn('uso: pascal_host DLL SERVER USER COMPANY completo|sem-libexit|fica|fica-libexit...');
    Halt(2);
  end;
  for Ciclo := 5 to ParamCount do
    if not TipoValido(ParamStr(Ciclo), Ciclo = ParamCount) then
    begin
      WriteLn('tipo de ciclo inválido (ou fora do fim): ', ParamStr(Ciclo));
      Halt(2);
    end;
  CaminhoDll := ParamStr(1);
  NomeDll := ExtractFileName(CaminhoDll);
  Empresa := StrToFloat(ParamStr(4));
  Automacao := GetEnvironmentVariable('AGREGAR_AUTOMACAO');
  Parametros := AnsiString('SERVER NAME=' + ParamStr(2) + #13#10'USER NAME=' + ParamStr(3)
    + #13#10'PASSWORD=' + GetEnvironmentVariable('AGREGAR_PASSWORD')
    + #13#10'DEFAULT COMPANY=2'#13#10);
  WriteLn(Format('memória privada no início: %d KiB', [MemoriaPrivadaKiB]));
  for Ciclo := 5 to ParamCount do
    Sessao(Ciclo - 4, ParamStr(Ciclo));
  if Falhou then
  begin
    WriteLn('resultado: FALHOU');
    Halt(1);
  end;
  WriteLn('resultado: ok');
end.
