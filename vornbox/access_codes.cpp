/*
 * Reads the codes word by word and stops at the first word that does not fit.
 */
#include "vornbox/access_codes.h"

#include <fstream>
#include <sstream>

bool readAccessCodes(const std::string& path, std::uint16_t (&codes)[kAccessCodeCount], std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the access-code file " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string word;
  int count = 0;
  while (text >> word) {
    // At most four digits keeps the number within 9999, so stoi cannot throw and the cast loses
    // nothing.
    const bool digits = !word.empty() && word.size() <= 4 && word.find_first_not_of("0123456789") == std::string::npos;
    // A seventh word is refused before it could be stored past the array.
    if (!digits || count == kAccessCodeCount) {
      error = "the access-code file " + path + " must hold six numbers of at most four digits";
      return false;
    }
    codes[count++] = static_cast<std::uint16_t>(std::stoi(word));
  }
  if (count != kAccessCodeCount) {
    error = "the access-code file " + path + " must hold six numbers of at most four digits";
    return false;
  }
  return true;
}
