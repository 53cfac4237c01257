# 32-bit Linux with Debian's i686 cross compiler. Only the ERP routines extension is built this way
# (scripts/windows/build-routines-i386.sh): under Wine, the DLL's ODBC calls reach the machine's i386
# unixODBC and SQLite ODBC driver, which load that extension into the Wine process.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
