cmake_minimum_required(VERSION 3.25)
# Runs zuva_updater_key_problem() over a table of keys; any case that gives another answer than the
# table's fails the test (the message lists every such case).
include("${ZUVA_MODULE}")

set(shipped "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDNCMjE3QzA0RTVGRjk0RDIKUldUU2xQL2xCSHdoTzdsVDJsUEg4U3dYTm1udWpOM0RCN1RlcExPWE5Udm1OUVlnZ3JOWDdpaUcK")

# name | key | the start of the expected problem ("" for a sound key)
set(cases
  "shipped|${shipped}|"
  "this_build|${ZUVA_BUILD_KEY}|"
  "empty||it has 0 characters"
  "truncated_to_100|dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDNCMjE3QzA0RTVGRjk0RDIKUldUU2xQL2xCSHdoTzdsVDJs|it has 100 characters"
  "line_feed_after|${shipped}\n|it has 153 characters"
  "url_safe_alphabet|dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDNCMjE3-zA0RTVGRjk0RDIKUldUU2xQL2xCSHdoTzdsVDJsUEg4U3dYTm1udWpOM0RCN1RlcExPWE5Udm1OUVlnZ3JOWDdpaUcK|it is not Base64"
  "fill_character|dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgM0IyMTdDMDRFNUZGOTREMgpSV1RTbFAvbEJId2hPN2xUMmxQSDhTd1hObW51ak4zREI3VGVwTE9YTlR2bU5RWWdnck5YN2lpRwo=|it is not Base64"
  "one_line|dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDNCMjE3QzA0RTVGRjk0RDIgUldUU2xQL2xCSHdoTzdsVDJsUEg4U3dYTm1udWpOM0RCN1RlcExPWE5Udm1OUVlnZ3JOWDdpaUcK|it does not decode to two lines"
  "secret_key_comment|dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHNlY3JldCBrZXk6IDNCMjE3QzA0RTVGRjk0RDIKUldUU2xQL2xCSHdoTzdsVDJsUEg4U3dYTm1udWpOM0RCN1RlcExPWE5Udm1OUVlnZ3JOWDdpaUcK|its first line is not"
  "lower_case_id|dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDNiMjE3YzA0ZTVmZjk0ZDIKUldUU2xQL2xCSHdoTzdsVDJsUEg4U3dYTm1udWpOM0RCN1RlcExPWE5Udm1OUVlnZ3JOWDdpaUcK|its first line is not"
  "other_algorithm|dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDNCMjE3QzA0RTVGRjk0RDIKUlVUU2xQL2xCSHdoTzdsVDJsUEg4U3dYTm1udWpOM0RCN1RlcExPWE5Udm1OUVlnZ3JOWDdpaUcK|its second line is not"
  "other_id_in_comment|dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDNCMjE3QzA0RTVGRjk0RDMKUldUU2xQL2xCSHdoTzdsVDJsUEg4U3dYTm1udWpOM0RCN1RlcExPWE5Udm1OUVlnZ3JOWDdpaUcK|its comment names the key id 3B217C04E5FF94D3, but the key's own id is 3B217C04E5FF94D2"
)

set(wrong "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(LENGTH fields count)
  list(GET fields 0 name)
  list(GET fields 1 key)
  set(expected "")
  if(count GREATER 2)
    list(GET fields 2 expected)
  endif()
  zuva_updater_key_problem("${key}" problem)
  if(expected STREQUAL "")
    if(NOT problem STREQUAL "")
      string(APPEND wrong "\n  ${name}: refused (${problem}), expected to pass")
    endif()
  else()
    string(FIND "${problem}" "${expected}" at)
    if(NOT at EQUAL 0)
      string(APPEND wrong "\n  ${name}: \"${problem}\", expected \"${expected}...\"")
    endif()
  endif()
  message(STATUS "${name}: ${problem}")
endforeach()
if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "updater key check gave the wrong answer for:${wrong}")
endif()
