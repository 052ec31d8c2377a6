/*
 * Maps an errno number to a fixed English or Turkish phrase by scanning one constant table, so the
 * wording never depends on the process's locale or environment variables. Both public functions
 * share a single lookup, find, which walks the table from front to back and returns the first row
 * whose number matches. english() and turkish() then take their own column of that row and decode
 * it from UTF-8. A number with no row gets a generic phrase that carries the number itself.
 * Nothing here is written after startup, so the functions need no call order and keep no state
 * between calls.
 */
#include "ZunoSystemErrorWords.h"

#include <cerrno>

namespace {

// One table row: the errno value and its two phrases as string literals with static storage, so a
// pointer to a row stays valid for the whole run and find can hand one out without any copy or
// ownership.
struct Entry {
    // The errno value as the system headers define it; 0 has a row too, so english(0) gives
    // "Success" rather than the unknown-error fallback.
    int error;
    // English phrase, decoded with QString::fromUtf8 just like the Turkish one, so either column
    // may hold text outside ASCII.
    const char *en;
    // Turkish phrase in UTF-8; it uses letters outside ASCII (ı, ş, ğ, ü and others), which is why
    // both functions decode with fromUtf8 and not as Latin-1.
    const char *tr;
};

// Every errno Linux has, in the C library's English and in Turkish.
constexpr Entry kEntries[] {
    { 0, "Success", "Başarılı" },
    { EPERM, "Operation not permitted", "İşleme izin verilmiyor" },
    { ENOENT, "No such file or directory", "Böyle bir dosya ya da dizin yok" },
    { ESRCH, "No such process", "Böyle bir süreç yok" },
    { EINTR, "Interrupted system call", "Sistem çağrısı kesildi" },
    { EIO, "Input/output error", "Giriş/çıkış hatası" },
    { ENXIO, "No such device or address", "Böyle bir aygıt ya da adres yok" },
    { E2BIG, "Argument list too long", "Argüman listesi çok uzun" },
    { ENOEXEC, "Exec format error", "Çalıştırılabilir dosya biçimi hatalı" },
    { EBADF, "Bad file descriptor", "Geçersiz dosya tanımlayıcısı" },
    { ECHILD, "No child processes", "Alt süreç yok" },
    { EAGAIN, "Resource temporarily unavailable", "Kaynak geçici olarak kullanılamıyor" },
    { ENOMEM, "Cannot allocate memory", "Bellek ayrılamıyor" },
    { EACCES, "Permission denied", "Erişim reddedildi" },
    { EFAULT, "Bad address", "Geçersiz adres" },
    { ENOTBLK, "Block device required", "Blok aygıtı gerekli" },
    { EBUSY, "Device or resource busy", "Aygıt ya da kaynak meşgul" },
    { EEXIST, "File exists", "Dosya zaten var" },
    { EXDEV, "Invalid cross-device link", "Aygıtlar arası bağlantı geçersiz" },
    { ENODEV, "No such device", "Böyle bir aygıt yok" },
    { ENOTDIR, "Not a directory", "Bir dizin değil" },
    { EISDIR, "Is a directory", "Bir dizin" },
    { EINVAL, "Invalid argument", "Geçersiz argüman" },
    { ENFILE, "Too many open files in system", "Sistemde açık dosya sayısı sınırda" },
    { EMFILE, "Too many open files", "Açık dosya sayısı sınırda" },
    { ENOTTY, "Inappropriate ioctl for device", "Aygıt için uygun olmayan ioctl" },
    { ETXTBSY, "Text file busy", "Çalışan dosya meşgul" },
    { EFBIG, "File too large", "Dosya çok büyük" },
    { ENOSPC, "No space left on device", "Aygıtta boş yer kalmadı" },
    { ESPIPE, "Illegal seek", "Geçersiz konumlama" },
    { EROFS, "Read-only file system", "Salt okunur dosya sistemi" },
    { EMLINK, "Too many links", "Bağlantı sayısı sınırda" },
    { EPIPE, "Broken pipe", "Kopuk boru" },
    { EDOM, "Numerical argument out of domain", "Sayısal argüman tanım aralığının dışında" },
    { ERANGE, "Numerical result out of range", "Sayısal sonuç aralığın dışında" },
    { EDEADLK, "Resource deadlock avoided", "Kaynak kilitlenmesinden kaçınıldı" },
    { ENAMETOOLONG, "File name too long", "Dosya adı çok uzun" },
    { ENOLCK, "No locks available", "Kullanılabilir kilit yok" },
    { ENOSYS, "Function not implemented", "İşlev gerçeklenmemiş" },
    { ENOTEMPTY, "Directory not empty", "Dizin boş değil" },
    { ELOOP, "Too many levels of symbolic links", "Sembolik bağlantı düzeyi sınırda" },
    { ENOMSG, "No message of desired type", "İstenen türde ileti yok" },
    { EIDRM, "Identifier removed", "Tanımlayıcı kaldırıldı" },
    { ECHRNG, "Channel number out of range", "Kanal numarası aralığın dışında" },
    { EL2NSYNC, "Level 2 not synchronized", "Düzey 2 eşzamanlı değil" },
    { EL3HLT, "Level 3 halted", "Düzey 3 durdu" },
    { EL3RST, "Level 3 reset", "Düzey 3 sıfırlandı" },
    { ELNRNG, "Link number out of range", "Bağlantı numarası aralığın dışında" },
    { EUNATCH, "Protocol driver not attached", "Protokol sürücüsü bağlı değil" },
    { ENOCSI, "No CSI structure available", "Kullanılabilir CSI yapısı yok" },
    { EL2HLT, "Level 2 halted", "Düzey 2 durdu" },
    { EBADE, "Invalid exchange", "Geçersiz değiş tokuş" },
    { EBADR, "Invalid request descriptor", "Geçersiz istek tanımlayıcısı" },
    { EXFULL, "Exchange full", "Değiş tokuş dolu" },
    { ENOANO, "No anode", "Anot yok" },
    { EBADRQC, "Invalid request code", "Geçersiz istek kodu" },
    { EBADSLT, "Invalid slot", "Geçersiz yuva" },
    { EBFONT, "Bad font file format", "Yazı tipi dosyasının biçimi hatalı" },
    { ENOSTR, "Device not a stream", "Aygıt bir akış değil" },
    { ENODATA, "No data available", "Kullanılabilir veri yok" },
    { ETIME, "Timer expired", "Zamanlayıcının süresi doldu" },
    { ENOSR, "Out of streams resources", "Akış kaynakları tükendi" },
    { ENONET, "Machine is not on the network", "Makine ağda değil" },
    { ENOPKG, "Package not installed", "Paket kurulu değil" },
    { EREMOTE, "Object is remote", "Nesne uzakta" },
    { ENOLINK, "Link has been severed", "Bağlantı koptu" },
    { EADV, "Advertise error", "Duyuru hatası" },
    { ESRMNT, "Srmount error", "Srmount hatası" },
    { ECOMM, "Communication error on send", "Gönderirken iletişim hatası" },
    { EPROTO, "Protocol error", "Protokol hatası" },
    { EMULTIHOP, "Multihop attempted", "Çok atlamalı yönlendirme denendi" },
    { EDOTDOT, "RFS specific error", "RFS'ye özgü hata" },
    { EBADMSG, "Bad message", "Geçersiz ileti" },
    { EOVERFLOW, "Value too large for defined data type", "Değer, tanımlı veri türü için çok büyük" },
    { ENOTUNIQ, "Name not unique on network", "Ad ağda tek değil" },
    { EBADFD, "File descriptor in bad state", "Dosya tanımlayıcısının durumu bozuk" },
    { EREMCHG, "Remote address changed", "Uzak adres değişti" },
    { ELIBACC, "Can not access a needed shared library", "Gereken paylaşımlı kitaplığa erişilemiyor" },
    { ELIBBAD, "Accessing a corrupted shared library", "Bozuk bir paylaşımlı kitaplığa erişiliyor" },
    { ELIBSCN, ".lib section in a.out corrupted", "a.out içindeki .lib bölümü bozuk" },
    { ELIBMAX, "Attempting to link in too many shared libraries",
        "Çok fazla paylaşımlı kitaplık bağlanmaya çalışılıyor" },
    { ELIBEXEC, "Cannot exec a shared library directly", "Paylaşımlı kitaplık doğrudan çalıştırılamaz" },
    { EILSEQ, "Invalid or incomplete multibyte or wide character",
        "Geçersiz ya da eksik çok baytlı ya da geniş karakter" },
    { ERESTART, "Interrupted system call should be restarted",
        "Kesilen sistem çağrısı yeniden başlatılmalı" },
    { ESTRPIPE, "Streams pipe error", "Akış borusu hatası" },
    { EUSERS, "Too many users", "Kullanıcı sayısı sınırda" },
    { ENOTSOCK, "Socket operation on non-socket", "Soket olmayan bir şey üzerinde soket işlemi" },
    { EDESTADDRREQ, "Destination address required", "Hedef adres gerekli" },
    { EMSGSIZE, "Message too long", "İleti çok uzun" },
    { EPROTOTYPE, "Protocol wrong type for socket", "Protokol, soket için yanlış türde" },
    { ENOPROTOOPT, "Protocol not available", "Protokol kullanılamıyor" },
    { EPROTONOSUPPORT, "Protocol not supported", "Protokol desteklenmiyor" },
    { ESOCKTNOSUPPORT, "Socket type not supported", "Soket türü desteklenmiyor" },
    { EOPNOTSUPP, "Operation not supported", "İşlem desteklenmiyor" },
    { EPFNOSUPPORT, "Protocol family not supported", "Protokol ailesi desteklenmiyor" },
    { EAFNOSUPPORT, "Address family not supported by protocol", "Adres ailesi protokolce desteklenmiyor" },
    { EADDRINUSE, "Address already in use", "Adres zaten kullanımda" },
    { EADDRNOTAVAIL, "Cannot assign requested address", "İstenen adres atanamıyor" },
    { ENETDOWN, "Network is down", "Ağ çalışmıyor" },
    { ENETUNREACH, "Network is unreachable", "Ağa ulaşılamıyor" },
    { ENETRESET, "Network dropped connection on reset", "Ağ, sıfırlanırken bağlantıyı düşürdü" },
    { ECONNABORTED, "Software caused connection abort", "Yazılım bağlantıyı iptal etti" },
    { ECONNRESET, "Connection reset by peer", "Bağlantı karşı tarafça sıfırlandı" },
    { ENOBUFS, "No buffer space available", "Kullanılabilir tampon alanı yok" },
    { EISCONN, "Transport endpoint is already connected", "Aktarım uç noktası zaten bağlı" },
    { ENOTCONN, "Transport endpoint is not connected", "Aktarım uç noktası bağlı değil" },
    { ESHUTDOWN, "Cannot send after transport endpoint shutdown",
        "Aktarım uç noktası kapandıktan sonra gönderilemez" },
    { ETOOMANYREFS, "Too many references: cannot splice", "Başvuru sayısı sınırda: birleştirilemiyor" },
    { ETIMEDOUT, "Connection timed out", "Bağlantı zaman aşımına uğradı" },
    { ECONNREFUSED, "Connection refused", "Bağlantı reddedildi" },
    { EHOSTDOWN, "Host is down", "Sunucu çalışmıyor" },
    { EHOSTUNREACH, "No route to host", "Sunucuya giden yol yok" },
    { EALREADY, "Operation already in progress", "İşlem zaten sürüyor" },
    { EINPROGRESS, "Operation now in progress", "İşlem şu anda sürüyor" },
    { ESTALE, "Stale file handle", "Dosya tanıtıcısı geçerliliğini yitirdi" },
    { EUCLEAN, "Structure needs cleaning", "Yapının temizlenmesi gerekiyor" },
    { ENOTNAM, "Not a XENIX named type file", "XENIX adlandırılmış türde bir dosya değil" },
    { ENAVAIL, "No XENIX semaphores available", "Kullanılabilir XENIX semaforu yok" },
    { EISNAM, "Is a named type file", "Adlandırılmış türde bir dosya" },
    { EREMOTEIO, "Remote I/O error", "Uzak giriş/çıkış hatası" },
    { EDQUOT, "Disk quota exceeded", "Disk kotası aşıldı" },
    { ENOMEDIUM, "No medium found", "Ortam bulunamadı" },
    { EMEDIUMTYPE, "Wrong medium type", "Ortam türü yanlış" },
    { ECANCELED, "Operation canceled", "İşlem iptal edildi" },
    { ENOKEY, "Required key not available", "Gereken anahtar kullanılamıyor" },
    { EKEYEXPIRED, "Key has expired", "Anahtarın süresi doldu" },
    { EKEYREVOKED, "Key has been revoked", "Anahtar geri alındı" },
    { EKEYREJECTED, "Key was rejected by service", "Anahtar hizmetçe reddedildi" },
    { EOWNERDEAD, "Owner died", "Sahibi sonlandı" },
    { ENOTRECOVERABLE, "State not recoverable", "Durum kurtarılamaz" },
    { ERFKILL, "Operation not possible due to RF-kill", "RF-kill nedeniyle işlem olanaksız" },
    { EHWPOISON, "Memory page has hardware error", "Bellek sayfasında donanım hatası var" },
};

// Linear search with the first match winning: if two rows ever share a number, only the earlier
// row can be reached. Returns a pointer into kEntries, or null when no row has the number.
const Entry *find(int error)
{
    // Negative numbers and numbers above every listed errno simply run the loop to its end; the
    // cost is one integer compare per row, at most the table's length per call.
    for (const Entry &entry : kEntries) {
        if (entry.error == error)
            return &entry;
    }
    // Null tells the callers to build their fallback text, which keeps an unlisted number visible
    // to the reader instead of dropping it.
    return nullptr;
}

} // namespace

// Returns the table's English phrase, or "Unknown error N"; for example english(ENOENT) gives "No
// such file or directory". Shares find with turkish(), so a number is known in one language
// exactly when it is known in the other.
QString ZunoSystemErrorWords::english(int error)
{
    // The row's text is copied into a new QString; the table itself is never handed to the caller.
    if (const Entry *entry = find(error))
        return QString::fromUtf8(entry->en);
    // arg writes the number in decimal, negative values included: an error of 9999 reads "Unknown
    // error 9999" and one of -5 reads "Unknown error -5".
    return QStringLiteral("Unknown error %1").arg(error);
}

// Same lookup as english(), only reading the Turkish column; for example turkish(EACCES) gives
// "Erişim reddedildi".
QString ZunoSystemErrorWords::turkish(int error)
{
    // Decoded from UTF-8 so that the Turkish letters survive into the QString.
    if (const Entry *entry = find(error))
        return QString::fromUtf8(entry->tr);
    // Turkish fallback, built the same way as the English one: turkish(9999) gives "Bilinmeyen
    // hata 9999".
    return QStringLiteral("Bilinmeyen hata %1").arg(error);
}
