#pragma once
// Unicode IDNA processing (UTS #46 ToASCII) with the options that the URL Standard's domain to ASCII
// prescribes: CheckHyphens off, CheckBidi and CheckJoiners on, UseSTD3ASCIIRules off, nontransitional
// processing, VerifyDnsLength off, IgnoreInvalidPunycode off.

#include <optional>
#include <string>
#include <string_view>

namespace zuva::url::detail {

// ToASCII on a domain given as UTF-8 (ill-formed sequences count as U+FFFD). nullopt when an error
// was recorded.
std::optional<std::string> uts46_to_ascii(std::string_view domain);

// The Unicode version of the IDNA mapping table, such as "17.0.0".
std::string_view idna_mapping_version();

}  // namespace zuva::url::detail
