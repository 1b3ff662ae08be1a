#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <iostream>
#include "morva-ir/schema/document_schemas.h"
using namespace morva::ir;
TEST(Scratch, Print) {
  auto r = validate_data_document(Json::parse(R"({"document_id":"d","nodes":[{"node_id":"abc","kind":"text"},{"node_id":"abcd","kind":"text","text":"x","semantic_role":{"role":"heading","level":7}}],"extra":1})"));
  ASSERT_FALSE(r);
  std::cout << r.error().message() << "\n";
}
