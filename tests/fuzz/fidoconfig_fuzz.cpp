// A fidoconfig setup: the main file /c, and after each line "%%%" one more
// file, /f1, /f2, ... for it to include; NODE is /n. Whatever it holds, the
// import ends; when it writes a configuration, Quarvelt reads that back as
// it is, and writing it again changes nothing.
#include <string>

#include "core/config_reader.h"
#include "core/config_writer.h"
#include "fuzz/fuzz_check.h"
#include "import/fidoconfig_import.h"
#include "support/memory_fidoconfig_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  const std::string input = fuzz::Bytes(data, size);
  test::MemoryFidoconfigFiles files;
  files.environment["NODE"] = "/n";
  size_t start = 0;
  for (int n = 0; start <= input.size(); ++n) {
    const size_t cut = input.find("\n%%%\n", start);
    const std::string name = n == 0 ? "/c" : "/f" + std::to_string(n);
    files.files[name] = input.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    if (cut == std::string::npos) break;
    start = cut + 5;
  }
  const FidoconfigImport result = ImportFidoconfig(files, "/c", [] { return std::string("NEWPW"); });
  fuzz::Check(result.ok != result.configText.empty(), "a configuration exactly when the import succeeds");
  if (!result.ok) return 0;
  Config config;
  fuzz::Check(ReadConfigText(result.configText, config).status == ConfigReadStatus::kRead,
              "the configuration written reads");
  SortConfig(config);
  fuzz::Check(FormatConfig(config) == result.configText, "writing it again changes nothing");
  return 0;
}
