// Type libraries: the meter library's own, read from its file through the
// registry, and the encoding the loader refuses when it is damaged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "com/Registry.h"
#include "com/TypeLib.h"
#include "cuffport/Cuffport.h"
#include "metersim/TestRegistry.h"

namespace {

using namespace com;

// Copies the BSTR into a std::string and frees it, so each BSTR passed here must be owned by the
// caller and passed only once.
std::string text(BSTR s) {
  std::string out(bstrView(s));
  SysFreeString(s);
  return out;
}

// Expected shape of one interface function: its name, DISPID, and its parameters' names, types and
// flags in order.
struct FunctionCase {
  const char* name;
  DISPID id;
  std::vector<std::string> parameterNames;
  std::vector<VARTYPE> types;
  std::vector<uint16_t> flags;
};

TEST(TypeLib, TheMeterLibraryCarriesItsInterfaceAndClass) {
  metersim::TestRegistry reg;
  ComPtr<ITypeLib> lib;
  // `LoadRegTypeLib` finds the library file through the registry entry for this library ID and
  // version 1.0.
  ASSERT_EQ(formatHResult(LoadRegTypeLib(cuffport::LIBID_Cuffkit, 1, 0, 0, lib.put())), formatHResult(S_OK));
  TLIBATTR* libAttr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&libAttr), S_OK);
  EXPECT_EQ(libAttr->guid, cuffport::LIBID_Cuffkit);
  EXPECT_EQ(libAttr->wMajorVerNum, 1);
  EXPECT_EQ(libAttr->wMinorVerNum, 0);
  lib->ReleaseTLibAttr(libAttr);
  BSTR name = nullptr, help = nullptr;
  // Member ID -1 asks for the library's own name and help text.
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &help), S_OK);
  EXPECT_EQ(text(name), "Cuffkit");
  EXPECT_FALSE(text(help).empty());
  // One interface and one coclass.
  ASSERT_EQ(lib->GetTypeInfoCount(), 2u);

  ComPtr<ITypeInfo> itf;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(cuffport::IID__Cuffport, itf.put()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(itf->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
  EXPECT_EQ(attr->cFuncs, 4);
  // The table holds pointer-sized slots: IDispatch's seven, then one per function, so 11 pointers.
  EXPECT_EQ(attr->cbSizeVft, 11 * sizeof(void*));  // IDispatch's seven, then the four
  itf->ReleaseTypeAttr(attr);
  ASSERT_EQ(itf->GetDocumentation(MEMBERID_NIL, &name, nullptr), S_OK);
  EXPECT_EQ(text(name), "_Cuffport");

  constexpr VARTYPE variantRef = VT_BYREF | VT_VARIANT;
  // A retval parameter carries both the out flag and the retval flag.
  constexpr uint16_t in = PARAMFLAG_FIN, retval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
  const FunctionCase functions[] = {
      {"opendevice", 1, {"VendorID", "ProductID", "result"}, {variantRef, variantRef, VT_BYREF | VT_BOOL}, {in, in, retval}},
      {"Readdevice", 2, {"result"}, {variantRef}, {retval}},
      {"Writedevice", 3, {"senddata", "result"}, {VT_BYREF | VT_ARRAY | VT_UI1, variantRef}, {in, retval}},
      {"closedevice", 4, {"result"}, {variantRef}, {retval}},
  };
  for (uint32_t i = 0; i < 4; ++i) {
    const FunctionCase& c = functions[i];
    SCOPED_TRACE(c.name);
    FUNCDESC* f = nullptr;
    ASSERT_EQ(itf->GetFuncDesc(i, &f), S_OK);
    EXPECT_EQ(f->memid, c.id);
    EXPECT_EQ(f->invkind, INVOKE_FUNC);
    // Function i sits after IDispatch's seven slots; for example, function 0 on a 64-bit build is
    // at offset 7 × 8 = 56.
    EXPECT_EQ(f->oVft, static_cast<int16_t>((7 + i) * sizeof(void*)));
    // Each function returns an HRESULT; the retval parameter carries the result.
    EXPECT_EQ(f->elemdescFunc.vt, VT_HRESULT);
    ASSERT_EQ(f->cParams, static_cast<int16_t>(c.types.size()));
    for (int16_t p = 0; p < f->cParams; ++p) {
      EXPECT_EQ(f->lprgelemdescParam[p].vt, c.types[p]) << p;
      EXPECT_EQ(f->lprgelemdescParam[p].wParamFlags, c.flags[p]) << p;
    }
    itf->ReleaseFuncDesc(f);

    // Four slots fit the longest case: `opendevice` and its three parameters.
    BSTR names[4] = {};
    uint32_t count = 0;
    // `GetNames` gives the function name first, then its parameter names in order.
    ASSERT_EQ(itf->GetNames(c.id, names, 4, &count), S_OK);
    std::vector<std::string> got;
    for (uint32_t n = 0; n < count; ++n) got.push_back(text(names[n]));
    std::vector<std::string> expected{c.name};
    expected.insert(expected.end(), c.parameterNames.begin(), c.parameterNames.end());
    EXPECT_EQ(got, expected);
  }
  FUNCDESC* none = nullptr;
  // Index 4 is one past the last function.
  EXPECT_EQ(itf->GetFuncDesc(4, &none), TYPE_E_ELEMENTNOTFOUND);

  ComPtr<ITypeInfo> cls;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(cuffport::CLSID_Cuffport, cls.put()), S_OK);
  ASSERT_EQ(cls->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
  cls->ReleaseTypeAttr(attr);
  IID defaultInterface{};
  // Implemented interface 0 is the coclass's default interface.
  ASSERT_EQ(cls->GetImplementedInterface(0, &defaultInterface), S_OK);
  EXPECT_EQ(defaultInterface, cuffport::IID__Cuffport);
  ASSERT_EQ(cls->GetDocumentation(MEMBERID_NIL, &name, nullptr), S_OK);
  EXPECT_EQ(text(name), "Cuffport");
}

// The first name is matched to a function without regard to case and yields its DISPID. Each
// following name yields that parameter's position, for example "productid" gives 1 and "VendorID"
// gives 0. An unknown parameter gets `DISPID_UNKNOWN` while the others are still filled in; an
// unknown function leaves every slot unknown.
TEST(TypeLib, NamesMapToIdsWithoutCaseAndParametersToTheirPositions) {
  metersim::TestRegistry reg;
  ComPtr<ITypeLib> lib;
  ASSERT_EQ(LoadRegTypeLib(cuffport::LIBID_Cuffkit, 1, 0, 0, lib.put()), S_OK);
  ComPtr<ITypeInfo> itf;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(cuffport::IID__Cuffport, itf.put()), S_OK);
  const struct {
    std::vector<std::string> names;
    HRESULT hr;
    std::vector<MEMBERID> ids;
  } cases[] = {
      {{"OPENDEVICE"}, S_OK, {1}},
      {{"opendevice", "productid", "VendorID"}, S_OK, {1, 1, 0}},
      {{"writedevice", "SendData"}, S_OK, {3, 0}},
      {{"opendevice", "senddata"}, DISP_E_UNKNOWNNAME, {1, DISPID_UNKNOWN}},
      {{"open", "VendorID"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN, DISPID_UNKNOWN}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names[0]);
    // `GetIDsOfNames` takes non-const char pointers, so it is given writable copies.
    std::vector<std::string> copies = c.names;
    std::vector<char*> names;
    for (auto& n : copies) names.push_back(n.data());
    // Filled with 77 so the test shows that every slot is written, even on failure.
    std::vector<MEMBERID> ids(names.size(), 77);
    EXPECT_EQ(itf->GetIDsOfNames(names.data(), static_cast<uint32_t>(names.size()), ids.data()), c.hr);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST(TypeLib, LoadsOnlyWhatTheRegistryNamesInAVersionItHolds) {
  metersim::TestRegistry reg;
  // Checks that an interface comes back exactly when the call succeeds, and returns the code as
  // text for readable failures.
  const auto load = [](const GUID& libid, uint16_t major, uint16_t minor) {
    ComPtr<ITypeLib> lib;
    const HRESULT hr = LoadRegTypeLib(libid, major, minor, 0, lib.put());
    EXPECT_EQ(succeeded(hr), static_cast<bool>(lib));
    return formatHResult(hr);
  };
  EXPECT_EQ(load(cuffport::LIBID_Cuffkit, 1, 0), formatHResult(S_OK));
  // Only the registered version 1.0 loads; another minor or major version is not registered.
  EXPECT_EQ(load(cuffport::LIBID_Cuffkit, 1, 1), formatHResult(TYPE_E_LIBNOTREGISTERED));
  EXPECT_EQ(load(cuffport::LIBID_Cuffkit, 2, 0), formatHResult(TYPE_E_LIBNOTREGISTERED));
  // A GUID that is an interface ID, not a library ID, finds no library.
  EXPECT_EQ(load(cuffport::IID__Cuffport, 1, 0), formatHResult(TYPE_E_LIBNOTREGISTERED));

  // The registry pointing at a file without the library, or at none.
  for (const std::string& path : {std::string(NO_ENTRY_LIBRARY), reg.path() + ".missing.so", reg.path()}) {
    SCOPED_TRACE(path);
    // Reloaded on each pass so the change is made on the file as it was last saved.
    registry::File f = registry::File::load(reg.path());
    registry::Section s = *f.find(registry::typeLibSectionName(cuffport::LIBID_Cuffkit));
    s.set("Path", path);
    f.put(s);
    ASSERT_TRUE(f.save(reg.path()));
    EXPECT_EQ(load(cuffport::LIBID_Cuffkit, 1, 0), formatHResult(TYPE_E_CANTLOADLIBRARY));
  }
}

constexpr typelib::Param kParams[] = {{"value", VT_BYREF | VT_VARIANT, PARAMFLAG_FIN}};
constexpr typelib::Function kFunctions[] = {{"Go", 5, INVOKE_FUNC, kParams}};
constexpr IID kIid{0x11111111, 2, 3, {4}};
constexpr typelib::Interface kInterfaces[] = {{"IGo", kIid, TYPEFLAG_FDUAL, "IDispatch", 7, kFunctions}};
constexpr typelib::Class kClasses[] = {{"Go", {0x22222222, 2, 3, {4}}, TYPEFLAG_FCANCREATE, kIid}};
constexpr typelib::Library kLibrary{"GoLib", {0x33333333, 2, 3, {4}}, 2, 5, "help", kInterfaces, kClasses};
// `encodedSize` computes the exact byte count at compile time, and the array produced here has
// that length.
constexpr auto kBytes = typelib::encode<typelib::encodedSize(kLibrary)>(kLibrary);

TEST(TypeLib, RefusesBytesThatAreNoTypeLibrary) {
  ComPtr<ITypeLib> lib;
  ASSERT_EQ(CreateTypeLib(kBytes, lib.put()), S_OK);
  EXPECT_EQ(lib->GetTypeInfoCount(), 2u);
  TYPEKIND kind;
  // Index 0 is the interface "IGo" and index 1 the class; index 2 is past the end.
  EXPECT_EQ(lib->GetTypeInfoType(1, &kind), S_OK);
  EXPECT_EQ(kind, TKIND_COCLASS);
  EXPECT_EQ(lib->GetTypeInfoType(2, &kind), TYPE_E_ELEMENTNOTFOUND);

  // Every cut-off length, down to zero bytes, is refused, and the output pointer is left empty.
  for (size_t cut = 0; cut < kBytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(CreateTypeLib(std::span(kBytes.data(), cut), lib.put()), TYPE_E_INVDATAREAD);
    EXPECT_FALSE(lib);
  }
  std::vector<uint8_t> longer(kBytes.begin(), kBytes.end());
  longer.push_back(0);
  // One extra trailing byte is also refused, so the length must match exactly.
  EXPECT_EQ(CreateTypeLib(longer, lib.put()), TYPE_E_INVDATAREAD);
  std::vector<uint8_t> otherMagic(kBytes.begin(), kBytes.end());
  // Changing byte 3 of the leading identifying bytes is refused.
  otherMagic[3] = '2';
  EXPECT_EQ(CreateTypeLib(otherMagic, lib.put()), TYPE_E_INVDATAREAD);
}

TEST(TypeLib, ATypeInfoKeepsItsLibraryAndIsCounted) {
  // Counts both library and type-info objects, so the test compares against the count taken before
  // it.
  const long before = liveTypeLibObjects();
  ComPtr<ITypeInfo> info;
  {
    ComPtr<ITypeLib> lib;
    ASSERT_EQ(CreateTypeLib(kBytes, lib.put()), S_OK);
    ASSERT_EQ(lib->GetTypeInfo(0, info.put()), S_OK);
  }
  // The library's own reference has been released, yet both objects remain: the type info keeps
  // its library alive.
  EXPECT_EQ(liveTypeLibObjects(), before + 2);
  ComPtr<ITypeLib> containing;
  // Starts at 9 so the test shows the call writes the index.
  uint32_t index = 9;
  ASSERT_EQ(info->GetContainingTypeLib(containing.put(), &index), S_OK);
  EXPECT_EQ(index, 0u);
  BSTR name = nullptr;
  ASSERT_EQ(containing->GetDocumentation(0, &name, nullptr), S_OK);
  EXPECT_EQ(text(name), "IGo");
  containing.reset();
  info.reset();
  // Releasing both the containing library and the type info brings the count back to its value at
  // the start.
  EXPECT_EQ(liveTypeLibObjects(), before);
}

}  // namespace
