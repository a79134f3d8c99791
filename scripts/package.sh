#!/usr/bin/env bash
# Makes what a technician copies to a Windows workstation: in dist/, a zip of
# the 32-bit program, stripped of its debug information, with a short text in
# Portuguese on where it goes and which Firebird client it needs.
#
#   bash scripts/package.sh        (after scripts/windows.sh built build-windows/)
#
# VELMORA_WINDOWS_BUILD_DIR names another build folder than build-windows/.
# Prints the zip's path. The tools are the project's own: mingw-w64's strip
# and python3's zipfile.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${VELMORA_WINDOWS_BUILD_DIR:-build-windows}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "package.sh: $build is not configured: run scripts/windows.sh first" >&2
    exit 1
fi
cmake --build "$build" -j"$(nproc)" --target velmoraMonitorMDFe >/dev/null

mkdir -p dist
staging=$(mktemp -d dist/.package-XXXXXX)
trap 'rm -rf "$staging"' EXIT
i686-w64-mingw32-strip --strip-all -o "$staging/velmoraMonitorMDFe.exe" "$build/velmoraMonitorMDFe.exe"

# The text is for Notepad on any Windows: Windows-1252 and CRLF.
python3 - "$staging" <<'PYTHON'
import sys, pathlib
text = """velmora Monitor MDF-e (programa de 32 bits para Windows)

Onde instalar
  Copie velmoraMonitorMDFe.exe para a pasta dos programas do velmora Empresa,
  ao lado de velmoraEmpresa.exe e de velmoraempresa.ini (ou velmoraempresa4.ini).
  Nada mais acompanha o programa. Para que ele inicie com o Windows, ponha um
  atalho para ele na pasta Inicializar do usuário.

Cliente do Firebird
  O monitor usa o cliente do Firebird que o velmora Empresa usa, de 32 bits:
  o fbclient.dll de qualquer versão do Firebird ou, na falta dele, o
  gds32.dll. Cada nome é procurado, nesta ordem, na pasta do programa, na
  pasta de sistema dos programas de 32 bits (SysWOW64 num Windows de 64 bits,
  System32 num de 32 bits) e na pasta da instância padrão do Firebird. Nunca
  na pasta atual nem no PATH. O diário diz qual arquivo foi usado.

  Testados: os clientes do Firebird 4.0 e 2.5. Devem funcionar, sem teste:
  os do Firebird 3 e 5, os mais antigos (1.5, 2.0, 2.1) e o gds32.dll do
  InterBase.

  Com um cliente 2.5 ou mais antigo, um servidor Firebird 3 ou mais novo
  precisa aceitar a autenticação antiga. No firebird.conf do servidor:
      AuthServer = Srp, Legacy_Auth
      UserManager = Srp, Legacy_UserManager
      WireCrypt = Enabled
  reinicie o servidor e cadastre o usuário (SYSDBA) também no gerenciador
  antigo:
      create or alter user SYSDBA password '<senha>' using plugin Legacy_UserManager;
  Na autenticação antiga só contam os 8 primeiros caracteres da senha.

  Se faltar o cliente, se for o de 64 bits, ou se a biblioteca encontrada não
  tiver a API C do Firebird, o monitor mostra "O Sistema não conseguiu
  conectar com a base de dados." com o motivo e o arquivo encontrado, e se
  encerra. Instale então o cliente do Firebird de 32 bits na pasta do
  programa.

Diário
  O que o monitor fez com cada arquivo, e por que se encerrou, fica em
  %LOCALAPPDATA%\\velmoraMonitorMDFe\\monitor.log.
"""
folder = pathlib.Path(sys.argv[1])
(folder / "LEIA-ME.txt").write_bytes(text.replace("\n", "\r\n").encode("cp1252"))
PYTHON

zip="dist/velmoraMonitorMDFe-windows-32bits.zip"
python3 - "$staging" "$zip" <<'PYTHON'
import sys, zipfile, pathlib
folder, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
partial = target.with_suffix(".partial")
with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("velmoraMonitorMDFe.exe", "LEIA-ME.txt"):
        z.write(folder / name, name)
partial.replace(target)
PYTHON
echo "$zip"
