#pragma once
// The words the platform layers write themselves: the opening of a
// run-time error and the reasons that printing, the files, the database
// and the meter give for a failure, in the three languages the program
// shows. They are kept apart from the string table, whose ids belong to
// the windows.
//
// Words that come from outside (the printing system's reasons, the
// system's error texts, the database engine's messages, names of files
// and printers) are never translated: they fill the placeholders %1, %2...
// as they come. No Qt: every layer, the meter library included, may link it.

#include <initializer_list>
#include <string>
#include <string_view>

namespace strings {

enum class Language { English, TraditionalChinese, SimplifiedChinese };
inline constexpr int LanguageCount = 3;

// The language of a string-table block: 1000 Traditional Chinese, 2000
// Simplified Chinese, any other offset English (the loader shows English
// for a block the table does not hold).
Language languageOfBlock(int offset);

enum class PlatformText {
    // ---- The handler guard
    RuntimeError,           // %1 the number, %2 the error's text
    RuntimeErrorUnnumbered, // %1 the failure's text
    UnexpectedFailure,      // a failure that carries no text

    // ---- The standard descriptions of run-time errors, by number
    InvalidProcedureCall,   // 5
    Overflow,               // 6
    OutOfMemory,            // 7
    SubscriptOutOfRange,    // 9
    TypeMismatch,           // 13
    DeviceIoError,          // 57
    DeviceUnavailable,      // 68
    ObjectNotSet,           // 91
    ControlArrayElementMissing, // 340, %1 the index
    InvalidPropertyValue,   // 380
    InvalidPropertyArrayIndex, // 381
    TextPropertyReadOnly,   // 383
    CannotCreateObject,     // 429
    NoSuchMember,           // 438
    WrongArgumentCount,     // 450
    InvalidPicture,         // 481
    AutomationError,        // any other number

    // ---- Printing
    PrinterRefused,          // %1 the printer, %2 the printing system's answer
    PrinterReason,           // %1 the reason the printer's queue gives
    DefaultPrinterUnavailable,
    PrinterUnavailable,
    ReportNotPrinted,
    PrintDocumentNotWritten, // %1 the system's reason
    PrintDocumentNotStarted,
    PrintDocumentNotFinished,
    ReportNoDataSource,
    ReportFieldNotFound,     // %1 the field
    ReportNoSection,         // %1 the section
    ReportNoControl,         // %1 the section, %2 the control

    // ---- Data controls and record sets
    NoCurrentRecord,
    RowNotFoundForUpdate,
    RowDeletedSinceRead,
    RowsNotFoundForUpdate,   // %1 rows not found, %2 rows written
    ResultTooLarge,
    ResultTooManyRows,
    TextAfterStatement,
    EmptyCommand,
    RecordsetNotUpdatable,
    FieldNotWritable,        // %1 the field
    FieldGone,
    RowsOutsideRecordset,
    PositionOutsideRecordset,
    BookmarkInvalid,
    BookmarkRowGone,
    ItemNotFound,
    NamedItemNotFound,       // %1 the name
    OnlyCurrentRowDeleted,
    UnknownCommandType,      // %1 the type
    RowsChangedByWrite,      // %1 rows found, %2 rows meant
    RowsChangedSinceRead,    // %1 rows there now, %2 rows read
    DateSyntax,              // %1 the literal
    NoParameterValue,
    FileNotFound,            // %1 the file
    CannotOpenFile,          // %1 the file, %2 the engine's reason
    NoTransaction,
    NoDataSource,
    NoConnectionProperty,    // %1 the property
    ObjectClosed,

    // ---- The meter
    MeterLibraryNotCreated,
    MeterNotSearched,
    MeterCommandNotSent,

    // ---- The database file and the data folder
    EngineRefuses,           // %1 the command, %2 the engine's reason
    SchemaDoesNotApply,      // %1 the engine's reason
    NotAReadableDatabase,    // %1 the file, %2 the reason
    CannotOpenNow,           // %1 the file, %2 the reason
    CannotCreateDatabase,    // %1 the file, %2 the reason
    LinkTargetMissing,       // %1 the link, %2 its target
    DatabaseLacks,           // %1 the file, %2 what it lacks
    DatabaseOfOtherLayout,   // %1 the file, %2 how it differs
    MeterSettingsNotWritten, // %1 the file, %2 the reason
    DatabaseInUse,           // %1 the file
    DatabaseInUseThrough,    // %1 the path given, %2 the file it reaches
    DataFolderInUse,         // %1 the folder
    OldBackupNotKept,        // %1 the backup, %2 the name it was to keep, %3 the system's reason
    HeldByAnotherProgram,    // %1 the engine's reason (why a file cannot be opened now)
    NotAFile,                // why a file is not a readable database
    NotADatabaseFile,        // the same, for a file of another kind
    TableKind,               // the kinds of the schema's objects, in the texts below
    ViewKind,
    SchemaObjectUnreadable,  // %1 the kind, %2 the name, %3 the engine's reason
    SchemaObjectLacks,       // %1 the kind, %2 the name, %3 the columns
    SchemaObjectColumnOrder, // %1 the kind, %2 the name, %3 the columns
    BackupJournalMode,       // %1 the engine's answer
    ViewNotTheProgramsOwn,   // %1 the view
    ColumnNotComputed,       // %1 the column, %2 its table
    ComputedColumnNotTheProgramsOwn, // %1 the column, %2 its table
    TriggerNotTheProgramsOwn, // %1 the trigger, %2 its table or view
    TriggerMissing,          // %1 the trigger
    OldBackupNotPutBack,     // %1 the backup, %2 the name it has now, %3 the reason
    NameTaken,               // why a file cannot take its name back
    ChangedByAnotherProgram, // a write refused: another program wrote after the rows were read
    DiskFull,                // 61
    PermissionDenied,        // 70
    PathFileAccessError,     // 75
    BackupDamaged,           // %1 the database, %2 what its check found, %3 the backup
    BackupNotWritten,        // %1 the standard text of the error, %2 the backup, %3 the reason

    Count
};
inline constexpr int PlatformTextCount = static_cast<int>(PlatformText::Count);

// The language the platform's words are written in; English until told.
// The string loader tells it the language of the texts it shows. Any
// thread may read it.
void setPlatformLanguage(Language language);
Language platformLanguage();

// The stored text of id in language, placeholders as they stand.
const char* platformText(PlatformText id, Language language);

// The text of id in the language in force, each %n replaced by the n-th
// argument (a placeholder without an argument stays as it is; what an
// argument holds is never read as a placeholder).
std::string platformText(PlatformText id, std::initializer_list<std::string_view> arguments = {});

} // namespace strings
