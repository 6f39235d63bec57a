#include "tools/tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qv::test {

std::vector<std::string> RunTool(const std::string& tool, const std::vector<std::string>& args,
                                 const std::string& workDir) {
  std::vector<std::string> argv{BinaryPath(tool)};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessResult r = RunProgram(argv, workDir, {kToolTimeZone});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return Lines(r.out);
}

std::vector<std::string> RunInProcess(
    const std::function<int(Env&, const std::string&, std::FILE*)>& tool, Env& env,
    const std::string& dir) {
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(tool(env, dir, out), 0);
  std::string text;
  std::rewind(out);
  for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(out);
  return Lines(text);
}

}  // namespace qv::test
