# The journal format library: fixtures, codecs, records, the lint, and a smoke of mutated journals.
velq_test(finishing_journal LABEL finishing
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/journal_format_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/journal_lint_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/journal_smoke_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/journal_path_forms_test.cpp
          LIBS velq_journaltool velq_journal)
