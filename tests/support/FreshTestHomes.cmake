# Empties ROOT and makes, for each test named in TESTS (comma-separated), the home and XDG folders
# its environment names; the runtime folder private to its user, as Qt requires of one.
file(REMOVE_RECURSE "${ROOT}")
string(REPLACE "," ";" tests "${TESTS}")
foreach(test IN LISTS tests)
  foreach(folder home config cache data runtime)
    file(MAKE_DIRECTORY "${ROOT}/${test}/${folder}")
  endforeach()
  file(CHMOD "${ROOT}/${test}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
