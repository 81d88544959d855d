// The platform layers' own words in English, Traditional Chinese and
// Simplified Chinese. The Chinese texts use the full-width punctuation of
// their script and quote names with 「」 (Traditional) or “” (Simplified).

#include "strings/PlatformTexts.h"

#include <atomic>
#include <cstddef>
#include <iterator>

namespace strings {
namespace {

using T = PlatformText;

// One row of the table: the text id and its text in each language, indexed by the Language value
// (English 0, Traditional Chinese 1, Simplified Chinese 2).
struct Entry {
    // Kept only so inEnumOrder can check the row's place; platformText finds a row by position,
    // not by this field.
    PlatformText id;
    // Each text may hold the placeholders %1 to %9, which the argument form of platformText fills;
    // the stored form returns them as they stand.
    const char8_t* text[LanguageCount];
};

// In the order of PlatformText, one entry each.
constexpr Entry table[] = {
    // ---- The handler guard
    {T::RuntimeError, {u8"Run-time error %1: %2", u8"執行階段錯誤 %1：%2", u8"运行时错误 %1：%2"}},
    {T::RuntimeErrorUnnumbered, {u8"Run-time error: %1", u8"執行階段錯誤：%1", u8"运行时错误：%1"}},
    {T::UnexpectedFailure, {u8"unexpected failure", u8"非預期的失敗", u8"意外失败"}},

    // ---- The standard descriptions of run-time errors
    {T::InvalidProcedureCall,
     {u8"Invalid procedure call or argument", u8"程序呼叫或引數無效", u8"无效的过程调用或参数"}},
    {T::Overflow, {u8"Overflow", u8"溢位", u8"溢出"}},
    {T::OutOfMemory, {u8"Out of memory", u8"記憶體不足", u8"内存不足"}},
    {T::SubscriptOutOfRange, {u8"Subscript out of range", u8"陣列索引超出範圍", u8"下标越界"}},
    {T::TypeMismatch, {u8"Type mismatch", u8"型態不符", u8"类型不匹配"}},
    {T::DeviceIoError, {u8"Device I/O error", u8"裝置 I/O 錯誤", u8"设备 I/O 错误"}},
    {T::DeviceUnavailable, {u8"Device unavailable", u8"裝置無法使用", u8"设备不可用"}},
    {T::ObjectNotSet,
     {u8"Object variable or With block variable not set", u8"沒有設定物件變數或區塊變數",
      u8"未设置对象变量或块变量"}},
    {T::ControlArrayElementMissing,
     {u8"Control array element '%1' doesn't exist", u8"控制項陣列元素「%1」不存在", u8"控件数组元素“%1”不存在"}},
    {T::InvalidPropertyValue, {u8"Invalid property value", u8"屬性值無效", u8"无效的属性值"}},
    {T::InvalidPropertyArrayIndex, {u8"Invalid property array index", u8"屬性陣列索引無效", u8"无效的属性数组索引"}},
    {T::TextPropertyReadOnly, {u8"'Text' property is read-only", u8"文字屬性是唯讀的", u8"文本属性为只读"}},
    {T::CannotCreateObject, {u8"ActiveX component can't create object", u8"元件無法建立物件", u8"部件无法创建对象"}},
    {T::NoSuchMember,
     {u8"Object doesn't support this property or method", u8"物件不支援此屬性或方法", u8"对象不支持此属性或方法"}},
    {T::WrongArgumentCount,
     {u8"Wrong number of arguments or invalid property assignment", u8"引數數目錯誤或屬性指派無效",
      u8"参数个数错误或属性赋值无效"}},
    {T::InvalidPicture, {u8"Invalid picture", u8"圖片無效", u8"图片无效"}},
    {T::AutomationError, {u8"Automation error", u8"自動化錯誤", u8"自动化错误"}},

    // ---- Printing
    {T::PrinterRefused,
     {u8"The printer \"%1\" did not take the document: %2", u8"印表機「%1」沒有接受這份文件：%2",
      u8"打印机“%1”没有接受该文档：%2"}},
    {T::PrinterReason, {u8"The printer's reason: %1", u8"印表機提供的原因：%1", u8"打印机给出的原因：%1"}},
    {T::DefaultPrinterUnavailable,
     {u8"The default printer cannot be opened.", u8"無法開啟預設印表機。", u8"无法打开默认打印机。"}},
    {T::PrinterUnavailable, {u8"The printer cannot be opened.", u8"無法開啟印表機。", u8"无法打开打印机。"}},
    {T::ReportNotPrinted, {u8"The report could not be printed.", u8"無法列印報表。", u8"无法打印报表。"}},
    {T::PrintDocumentNotWritten,
     {u8"The print document cannot be written: %1", u8"無法寫入列印文件：%1", u8"无法写入打印文档：%1"}},
    {T::PrintDocumentNotStarted,
     {u8"The print document cannot be started.", u8"無法開始列印文件。", u8"无法开始打印文档。"}},
    {T::PrintDocumentNotFinished,
     {u8"The print document cannot be finished.", u8"無法完成列印文件。", u8"无法完成打印文档。"}},
    {T::ReportNoDataSource, {u8"The report has no data source.", u8"報表沒有資料來源。", u8"报表没有数据源。"}},
    {T::ReportFieldNotFound, {u8"DataField '%1' not found", u8"找不到資料欄位「%1」", u8"找不到数据字段“%1”"}},
    {T::ReportNoSection,
     {u8"Subscript out of range: the report has no section %1", u8"陣列索引超出範圍：報表沒有區段 %1",
      u8"下标越界：报表没有节 %1"}},
    {T::ReportNoControl,
     {u8"Subscript out of range: the section %1 has no control %2", u8"陣列索引超出範圍：區段 %1 沒有控制項 %2",
      u8"下标越界：节 %1 没有控件 %2"}},

    // ---- Data controls and record sets
    {T::NoCurrentRecord,
     {u8"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
      u8"current record.",
      u8"BOF 或 EOF 為真，或目前的記錄已被刪除。要求的操作需要目前的記錄。",
      u8"BOF 或 EOF 为真，或者当前记录已被删除。请求的操作需要当前记录。"}},
    {T::RowNotFoundForUpdate,
     {u8"Row cannot be located for updating. Some values may have been changed since it was last read.",
      u8"找不到要更新的資料列。有些值可能在上次讀取後已被變更。",
      u8"找不到要更新的行。某些值可能在上次读取后已被更改。"}},
    {T::RowDeletedSinceRead,
     {u8"The row cannot be located for updating: it was deleted since it was read.",
      u8"找不到要更新的資料列：它在讀取後已被刪除。", u8"找不到要更新的行：它在读取后已被删除。"}},
    {T::RowsNotFoundForUpdate,
     {u8"Rows cannot be located for updating (%1 of %2): changed or deleted since they were last read.",
      u8"有 %1 筆資料列（共 %2 筆）找不到，無法更新：它們在上次讀取後已被變更或刪除。",
      u8"有 %1 行（共 %2 行）找不到，无法更新：它们在上次读取后已被更改或删除。"}},
    {T::ResultTooLarge,
     {u8"The result is too large to hold in memory.", u8"結果太大，記憶體容納不下。", u8"结果太大，内存无法容纳。"}},
    {T::ResultTooManyRows, {u8"The result has too many rows.", u8"結果的資料列太多。", u8"结果的行数太多。"}},
    {T::TextAfterStatement,
     {u8"Characters found after end of SQL statement.", u8"在 SQL 陳述式結尾之後發現字元。",
      u8"在 SQL 语句结尾之后发现字符。"}},
    {T::EmptyCommand, {u8"The command text is empty.", u8"命令文字是空的。", u8"命令文本为空。"}},
    {T::RecordsetNotUpdatable,
     {u8"The record set cannot be written: its command does not read one table or one updatable view.",
      u8"無法寫入記錄集：它的命令讀取的不是單一資料表或單一可更新的檢視。",
      u8"无法写入记录集：它的命令读取的不是单个表或单个可更新的视图。"}},
    {T::FieldNotWritable, {u8"The field '%1' cannot be written.", u8"無法寫入欄位「%1」。", u8"无法写入字段“%1”。"}},
    {T::FieldGone,
     {u8"The field is no longer in the record set.", u8"這個欄位已不在記錄集中。", u8"该字段已不在记录集中。"}},
    {T::RowsOutsideRecordset,
     {u8"The rows lie outside the record set.", u8"這些資料列在記錄集之外。", u8"这些行在记录集之外。"}},
    {T::PositionOutsideRecordset,
     {u8"The position lies outside the record set.", u8"這個位置在記錄集之外。", u8"该位置在记录集之外。"}},
    {T::BookmarkInvalid, {u8"The bookmark is not valid.", u8"書籤無效。", u8"书签无效。"}},
    {T::BookmarkRowGone,
     {u8"The bookmark is not valid: its row is not in the record set.", u8"書籤無效：它的資料列不在記錄集中。",
      u8"书签无效：它的行不在记录集中。"}},
    {T::ItemNotFound,
     {u8"Item cannot be found in the collection corresponding to the requested name or ordinal.",
      u8"在集合中找不到與要求的名稱或序數對應的項目。", u8"在集合中找不到与请求的名称或序号对应的项目。"}},
    {T::NamedItemNotFound,
     {u8"Item cannot be found in the collection corresponding to the requested name or ordinal: '%1'.",
      u8"在集合中找不到與要求的名稱或序數對應的項目：「%1」。",
      u8"在集合中找不到与请求的名称或序号对应的项目：“%1”。"}},
    {T::OnlyCurrentRowDeleted,
     {u8"Only the current row can be deleted.", u8"只能刪除目前的資料列。", u8"只能删除当前行。"}},
    {T::UnknownCommandType, {u8"Unknown command type %1.", u8"不明的命令類型 %1。", u8"未知的命令类型 %1。"}},
    {T::RowsChangedByWrite,
     {u8"The rows have been changed since they were last read: the write was meant for %2 and found %1.",
      u8"資料列在上次讀取後已被變更：這次寫入預計 %2 筆，找到 %1 筆。",
      u8"数据行在上次读取后已被更改：本次写入预计 %2 行，找到 %1 行。"}},
    {T::RowsChangedSinceRead,
     {u8"The rows have been changed since they were last read: %2 read, %1 there now.",
      u8"資料列在上次讀取後已被變更：讀取時有 %2 筆，現在有 %1 筆。",
      u8"数据行在上次读取后已被更改：读取时有 %2 行，现在有 %1 行。"}},
    {T::DateSyntax,
     {u8"Syntax error in date in query expression '%1'.", u8"查詢運算式「%1」中的日期語法錯誤。",
      u8"查询表达式“%1”中的日期语法错误。"}},
    {T::NoParameterValue,
     {u8"No value given for one or more required parameters.", u8"沒有為一個或多個必要參數指定值。",
      u8"没有为一个或多个必需参数提供值。"}},
    {T::FileNotFound, {u8"Could not find file '%1'.", u8"找不到檔案「%1」。", u8"找不到文件“%1”。"}},
    {T::CannotOpenFile, {u8"Cannot open '%1': %2", u8"無法開啟「%1」：%2", u8"无法打开“%1”：%2"}},
    {T::NoTransaction, {u8"No transaction is active.", u8"沒有進行中的交易。", u8"没有活动的事务。"}},
    {T::NoDataSource,
     {u8"The connection text names no Data Source.", u8"連線字串沒有指定資料來源。", u8"连接字符串没有指定数据源。"}},
    {T::NoConnectionProperty, {u8"The connection has no property %1", u8"連線沒有屬性 %1", u8"连接没有属性 %1"}},
    {T::ObjectClosed,
     {u8"Operation is not allowed when the object is closed.", u8"物件關閉時不允許此操作。",
      u8"对象关闭时不允许此操作。"}},

    // ---- The meter
    {T::MeterLibraryNotCreated,
     {u8"The meter library cannot be created.", u8"無法建立血壓計的程式庫。", u8"无法创建血压计的程序库。"}},
    {T::MeterNotSearched,
     {u8"The meter library cannot look for the meter.", u8"血壓計的程式庫無法尋找血壓計。",
      u8"血压计的程序库无法查找血压计。"}},
    {T::MeterCommandNotSent,
     {u8"The meter library cannot send a command.", u8"血壓計的程式庫無法傳送命令。",
      u8"血压计的程序库无法发送命令。"}},

    // ---- The database file and the data folder
    {T::EngineRefuses,
     {u8"The database engine refuses '%1': %2", u8"資料庫引擎拒絕執行「%1」：%2", u8"数据库引擎拒绝执行“%1”：%2"}},
    {T::SchemaDoesNotApply,
     {u8"The database schema does not apply: %1", u8"無法套用資料庫的結構：%1", u8"无法应用数据库的结构：%1"}},
    {T::NotAReadableDatabase,
     {u8"The file '%1' is not a readable database (%2). It was left as it is; move it away to start with a new "
      u8"database.",
      u8"檔案「%1」不是可讀取的資料庫（%2）。檔案保持原狀；請將它移走，以新的資料庫開始。",
      u8"文件“%1”不是可读取的数据库（%2）。文件保持原样；请将它移走，以新的数据库开始。"}},
    {T::CannotOpenNow,
     {u8"The file '%1' cannot be opened now (%2). It was left as it is.",
      u8"檔案「%1」現在無法開啟（%2）。檔案保持原狀。", u8"文件“%1”现在无法打开（%2）。文件保持原样。"}},
    {T::CannotCreateDatabase,
     {u8"Cannot create the database '%1': %2", u8"無法建立資料庫「%1」：%2", u8"无法创建数据库“%1”：%2"}},
    {T::LinkTargetMissing,
     {u8"The file '%1' is a link to '%2', which cannot be found. Nothing was created; make the target reachable "
      u8"or remove the link to start with a new database.",
      u8"檔案「%1」是指向「%2」的連結，但找不到該目標。沒有建立任何檔案；請讓目標可以存取，或移除連結以新的資料庫開始。",
      u8"文件“%1”是指向“%2”的链接，但找不到该目标。没有创建任何文件；请使目标可以访问，或删除链接以新的数据库开始。"}},
    {T::DatabaseLacks,
     {u8"The database '%1' lacks %2. It was left as it is; move it away to start with a new database.",
      u8"資料庫「%1」缺少 %2。檔案保持原狀；請將它移走，以新的資料庫開始。",
      u8"数据库“%1”缺少 %2。文件保持原样；请将它移走，以新的数据库开始。"}},
    {T::DatabaseOfOtherLayout,
     {u8"The database '%1' is of another layout: %2. It was left as it is; move it away to start with a new "
      u8"database.",
      u8"資料庫「%1」的結構不同：%2。檔案保持原狀；請將它移走，以新的資料庫開始。",
      u8"数据库“%1”的结构不同：%2。文件保持原样；请将它移走，以新的数据库开始。"}},
    {T::MeterSettingsNotWritten,
     {u8"Cannot write the meter settings row into '%1': %2", u8"無法將血壓計的設定寫入「%1」：%2",
      u8"无法将血压计的设置写入“%1”：%2"}},
    {T::DatabaseInUse,
     {u8"Permission denied: the database '%1' is in use by another copy of the program. Only one may use it at a "
      u8"time.",
      u8"權限不足：資料庫「%1」正由另一份執行中的本程式使用。一次只能有一份使用它。",
      u8"权限不足：数据库“%1”正由另一份运行中的本程序使用。一次只能有一份使用它。"}},
    {T::DatabaseInUseThrough,
     {u8"Permission denied: the database '%1' (the file '%2') is in use by another copy of the program. Only one "
      u8"may use it at a time.",
      u8"權限不足：資料庫「%1」（檔案「%2」）正由另一份執行中的本程式使用。一次只能有一份使用它。",
      u8"权限不足：数据库“%1”（文件“%2”）正由另一份运行中的本程序使用。一次只能有一份使用它。"}},
    {T::DataFolderInUse,
     {u8"Permission denied: the data folder '%1' is in use by another copy of the program. Only one may use it at "
      u8"a time.",
      u8"權限不足：資料夾「%1」正由另一份執行中的本程式使用。一次只能有一份使用它。",
      u8"权限不足：数据文件夹“%1”正由另一份运行中的本程序使用。一次只能有一份使用它。"}},
    {T::OldBackupNotKept,
     {u8"The old backup '%1' could not be kept as '%2' (%3), so no new database was made.",
      u8"舊的備份「%1」無法保留為「%2」（%3），因此沒有建立新的資料庫。",
      u8"旧的备份“%1”无法保留为“%2”（%3），因此没有创建新的数据库。"}},
    {T::HeldByAnotherProgram,
     {u8"another program holds it: %1", u8"另一個程式正在使用它：%1", u8"另一个程序正在使用它：%1"}},
    {T::NotAFile, {u8"not a file", u8"不是檔案", u8"不是文件"}},
    {T::NotADatabaseFile,
     {u8"it does not start as an SQLite database", u8"檔案的開頭不是資料庫的格式", u8"文件的开头不是数据库的格式"}},
    {T::TableKind, {u8"table", u8"資料表", u8"表"}},
    {T::ViewKind, {u8"view", u8"檢視", u8"视图"}},
    {T::SchemaObjectUnreadable, {u8"%1 %2 cannot be read (%3)", u8"%1 %2 無法讀取（%3）", u8"%1 %2 无法读取（%3）"}},
    {T::SchemaObjectLacks, {u8"%1 %2 lacks %3", u8"%1 %2 缺少 %3", u8"%1 %2 缺少 %3"}},
    {T::SchemaObjectColumnOrder,
     {u8"%1 %2 does not begin with the columns %3 in this order", u8"%1 %2 開頭的欄位不是依序為 %3",
      u8"%1 %2 开头的列不是依次为 %3"}},
    {T::BackupJournalMode, {u8"journal mode: %1", u8"日誌模式：%1", u8"日志模式：%1"}},
    {T::ViewNotTheProgramsOwn,
     {u8"view %1 is not the program's", u8"檢視 %1 不是本程式的定義", u8"视图 %1 不是本程序的定义"}},
    {T::ColumnNotComputed,
     {u8"column %1 of table %2 is not computed", u8"資料表 %2 的欄位 %1 不是計算欄位",
      u8"表 %2 的列 %1 不是计算列"}},
    {T::ComputedColumnNotTheProgramsOwn,
     {u8"computed column %1 of table %2 is not the program's", u8"資料表 %2 的計算欄位 %1 不是本程式的定義",
      u8"表 %2 的计算列 %1 不是本程序的定义"}},
    {T::TriggerNotTheProgramsOwn,
     {u8"trigger %1 on %2 is not the program's", u8"%2 上的觸發程序 %1 不是本程式的定義",
      u8"%2 上的触发器 %1 不是本程序的定义"}},
    {T::TriggerMissing, {u8"trigger %1 is missing", u8"缺少觸發程序 %1", u8"缺少触发器 %1"}},
    {T::OldBackupNotPutBack,
     {u8"The old backup '%1' is now '%2' and could not be given its name back (%3).",
      u8"舊的備份「%1」現在是「%2」，無法改回原來的名稱（%3）。",
      u8"旧的备份“%1”现在是“%2”，无法改回原来的名称（%3）。"}},
    {T::NameTaken, {u8"a file of that name is there now", u8"已有同名的檔案", u8"已有同名的文件"}},
    {T::ChangedByAnotherProgram,
     {u8"The rows have been changed since they were last read: another program has written to the database "
      u8"since then. Nothing was stored.",
      u8"資料列在上次讀取後已被變更：之後有另一個程式寫入了資料庫。沒有儲存任何資料。",
      u8"数据行在上次读取后已被更改：之后有另一个程序写入了数据库。没有保存任何数据。"}},
    {T::DiskFull, {u8"Disk full", u8"磁碟已滿", u8"磁盘已满"}},
    {T::PermissionDenied, {u8"Permission denied", u8"權限不足", u8"权限不足"}},
    {T::PathFileAccessError, {u8"Path/File access error", u8"路徑或檔案存取錯誤", u8"路径或文件访问错误"}},
    {T::BackupDamaged,
     {u8"The copy of '%1' did not pass its check (%2): the database is damaged. The backup '%3' was kept as it "
      u8"was.",
      u8"「%1」的副本沒有通過檢查（%2）：資料庫已損壞。備份「%3」保持原狀。",
      u8"“%1”的副本没有通过检查（%2）：数据库已损坏。备份“%3”保持原样。"}},
    {T::BackupNotWritten,
     {u8"%1: the backup '%2' could not be written (%3). The previous backup was kept as it was.",
      u8"%1：無法寫入備份「%2」（%3）。先前的備份保持原狀。",
      u8"%1：无法写入备份“%2”（%3）。先前的备份保持原样。"}},
};

// Checked at compile time so that platformText can index the table directly by the numeric value
// of a PlatformText, with no search.
constexpr bool inEnumOrder()
{
    // A missing or extra row makes the count differ from PlatformText::Count, and the build stops
    // at the static_assert below.
    if (std::size(table) != static_cast<std::size_t>(PlatformTextCount))
        return false;
    // Row k must carry the id whose value is k. For example, Overflow is the fifth enumerator
    // (value 4), so its row must be the fifth one. A row that is out of place fails here even when
    // the count is right.
    for (std::size_t k = 0; k < std::size(table); ++k)
        if (static_cast<std::size_t>(table[k].id) != k)
            return false;
    // Reached only when the count matches and every row sits at the position of its id.
    return true;
}
// Adding a PlatformText means adding its row at the same place in the table, or the build fails
// here.
static_assert(inEnumOrder(), "one entry per platform text, in the order of PlatformText");

// The language in force for the argument form of platformText. It starts as English, so texts
// asked for before the string loader sets a language come out in English. It is atomic so that any
// thread may read it while another sets it.
std::atomic<Language> current{Language::English};

} // namespace

// Only the exact offsets 1000 and 2000 select a Chinese language. Every other value, including 0,
// 3000 and negative numbers, gives English.
Language languageOfBlock(int offset)
{
    // For example, a block at offset 1000 gives TraditionalChinese, and one at 1500 gives English.
    return offset == 1000 ? Language::TraditionalChinese
           : offset == 2000 ? Language::SimplifiedChinese
                            : Language::English;
}

// The new language applies to texts built after the call; a text already returned keeps its
// language.
void setPlatformLanguage(Language language)
{
    // Relaxed order is enough because only this single value is shared and no other data is
    // published along with it. A reader sees either the old language or the new one, never a mix.
    current.store(language, std::memory_order_relaxed);
}

// Read again on each call of the argument form of platformText, so a later setPlatformLanguage
// takes effect without any other step.
Language platformLanguage()
{
    // Relaxed for the same reason as the store: the value stands on its own.
    return current.load(std::memory_order_relaxed);
}

// Returns a pointer into the static table, so the text lives for the whole run and the caller must
// not free it.
const char* platformText(PlatformText id, Language language)
{
    // The index is valid because inEnumOrder holds: the row at this position is the row of id.
    const auto index = static_cast<std::size_t>(id);
    // This position selects the column in Entry::text, in the order of the Language enumerators.
    const auto lang = static_cast<std::size_t>(language);
    // A value outside the enum, such as PlatformText::Count or a number cast into either enum,
    // returns an empty text instead of reading past the table.
    if (index >= std::size(table) || lang >= static_cast<std::size_t>(LanguageCount))
        return "";
    // char8_t holds UTF-8 code units; reading them as char is always allowed.
    return reinterpret_cast<const char*>(table[index].text[lang]);
}

// Callers pass the arguments in placeholder order. For example, RuntimeError with {"13", "Type
// mismatch"} gives "Run-time error 13: Type mismatch" in English, or "執行階段錯誤 13：Type mismatch"
// when Traditional Chinese is in force.
std::string platformText(PlatformText id, std::initializer_list<std::string_view> arguments)
{
    // A bad id gives an empty view here, so the result is an empty string.
    const std::string_view text = platformText(id, platformLanguage());
    // Built as a new string, so the arguments' views only need to outlive this call.
    std::string out;
    // The extra 32 bytes are only room for the usual short arguments; longer arguments make out
    // grow as needed.
    out.reserve(text.size() + 32);
    // The scan goes byte by byte. Every byte of a multi-byte UTF-8 character is 0x80 or above, so
    // it never equals '%' or a digit, and the Chinese texts and their full-width punctuation pass
    // through untouched.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only one digit is read, so "%10" is read as %1 followed by "0". A "%" at the end of the
        // text, or one followed by any other character ("%0", "%%", "%a"), is copied as it is.
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            // '1' maps to argument 0, so %n takes the n-th argument.
            const auto n = static_cast<std::size_t>(text[i + 1] - '1');
            // A placeholder with no matching argument is kept. For example, RuntimeError with only
            // {"13"} gives "Run-time error 13: %2".
            if (n < arguments.size()) {
                // The argument is appended as it is and never scanned again, so a "%1" inside a
                // file name or an engine message stays literal.
                out += *(arguments.begin() + n);
                // Skips the digit that was just replaced, together with the loop's own increment.
                ++i;
                continue;
            }
        }
        // Plain bytes, and "%" characters that do not start a filled placeholder, are copied one
        // by one.
        out += c;
    }
    // The text is returned in the language read at the start of this call, even if another thread
    // changes the language while the string is being built.
    return out;
}

} // namespace strings
