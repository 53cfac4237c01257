# The Windows checks under Wine, as tests of the Windows build (included by tests/CMakeLists.txt
# after its test programs): each stage one script of scripts/windows/checks/, labelled "wine"; the
# one on a real X screen also "wine-screen". What they share is made by fixtures:
#   wine             the Wine prefix and a persistent wineserver (stopped by the cleanup, with any
#                    X screen left held)
#   demo_db          the demo database, checks/demo.db
#   linux_reference  the Linux build's export of the demo month, checks/linux/
# so that "ctest -L wine -R NAME" runs one stage with what it needs. scripts/windows/test.sh runs
# them all.
set(agregar_checks ${PROJECT_SOURCE_DIR}/scripts/windows/checks)
# The folder above this build holds the Wine prefix and checks/ (scripts/windows/wine-env.sh).
get_filename_component(agregar_windows_build ${PROJECT_BINARY_DIR} DIRECTORY)
set(agregar_wine_environment AGREGAR_WINDOWS_BUILD_DIR=${agregar_windows_build})

# The test programs: wine with the checks' environment, on the fixture's wineserver.
get_property(agregar_test_programs DIRECTORY PROPERTY TESTS)
foreach(test ${agregar_test_programs})
  if(TARGET ${test})
    set_property(TARGET ${test} PROPERTY CROSSCOMPILING_EMULATOR bash ${agregar_checks}/wine.sh)
  endif()
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${agregar_wine_environment})
  set_property(TEST ${test} APPEND PROPERTY LABELS wine)
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine)
endforeach()

# NAME (the test wine_NAME runs checks/NAME.sh, underscores as hyphens) TIMEOUT seconds, REQUIRES
# and SETS fixtures, LABELS beside "wine".
function(agregar_windows_check name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "REQUIRES;SETS;CLEANS;LABELS")
  string(REPLACE "_" "-" script ${name})
  set(labels wine ${arg_LABELS})
  add_test(NAME wine_${name} COMMAND bash ${agregar_checks}/${script}.sh)
  set_tests_properties(wine_${name} PROPERTIES
    LABELS "${labels}"
    ENVIRONMENT "${agregar_wine_environment}"
    TIMEOUT ${arg_TIMEOUT}
    FIXTURES_REQUIRED "${arg_REQUIRES}"
    FIXTURES_SETUP "${arg_SETS}"
    FIXTURES_CLEANUP "${arg_CLEANS}")
endfunction()

# The timeouts stop a hung program only: each is the sum of the limits the stage's own steps set, or
# a generous bound where they set none. The set-up may install Wine and build Free Pascal, and the
# Linux build is made when missing.
agregar_windows_check(setup SETS wine TIMEOUT 3600)
agregar_windows_check(cleanup CLEANS wine TIMEOUT 120)
agregar_windows_check(demo_db SETS demo_db TIMEOUT 3600)
agregar_windows_check(linux_reference SETS linux_reference REQUIRES demo_db TIMEOUT 3600)

agregar_windows_check(agregar_exe REQUIRES wine demo_db linux_reference TIMEOUT 1200)
agregar_windows_check(ercall_shifted_clock REQUIRES wine demo_db linux_reference TIMEOUT 900)
agregar_windows_check(ercall_modal REQUIRES wine demo_db linux_reference TIMEOUT 900)
agregar_windows_check(ercall_wrong_password REQUIRES wine demo_db TIMEOUT 900)
agregar_windows_check(ercall_configuration REQUIRES wine demo_db TIMEOUT 900)
agregar_windows_check(odbc REQUIRES wine demo_db linux_reference TIMEOUT 1800)
agregar_windows_check(pascal_host REQUIRES wine demo_db linux_reference TIMEOUT 2400)
# It swaps the shared wineserver for one on its X screen: nothing else runs meanwhile.
agregar_windows_check(real_platform REQUIRES wine demo_db LABELS wine-screen TIMEOUT 3600)
set_tests_properties(wine_real_platform PROPERTIES RUN_SERIAL TRUE)
