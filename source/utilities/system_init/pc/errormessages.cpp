/*
 * Keeps the start-up error texts in a constant table and finds one by id and language. Everything
 * is compiled in, so a text can be had before any file is read or the game's heap exists. A caller
 * normally passes just an id and gets the text for the text system's current language; WinMain and
 * ShowInitError hand the result straight to a message box. The strings are literals, so the
 * pointers stay valid for the whole run and must not be freed.
 */
#include "source/utilities/system_init/pc/errormessages.h"

#include "source/utilities/text/textsys.h"

namespace {

// One message in all its languages. The rows are filled by position, so changing the order of
// these fields means changing every row below.
struct ErrorMessageRow {
    // The index is the language number itself, so the order of the texts is part of the contract:
    // 0 is English, 2 German, 6 Korean. A row with too few texts still compiles and leaves null at
    // the end, which the lookup would return for a known id; one with too many does not compile.
    const char16_t* text[7];  // English, French, German, Italian, Spanish, Swedish, Korean
    // The enumerator's spelling as text, kept next to the id it belongs to. The lookup goes by id
    // alone, so a change here does not alter which message is found.
    const char* name;
    // Has to be unique in the table, because the search stops at the first row that carries it.
    int id;
};

// The order of the rows is free, as they are searched and not indexed. The text of
// kErrProbInitGraph holds a "%s" that the lookup hands out unfilled, so whoever shows that message
// must format it first, and each translation has to keep the placeholder. A new id needs both an
// enumerator in the header and a row here.
const ErrorMessageRow kRows[] = {
    {{u"Corrupted files or registry; please reinstall.",
      u"Fichiers ou registre endommagés ; veuillez réinstaller le jeu.",
      u"Beschädigte Dateien oder Registrierung; bitte neu installieren.",
      u"File o registro danneggiati; reinstallare il gioco.",
      u"Archivos o registro dañados; vuelva a instalar el juego.",
      u"Skadade filer eller register; installera om spelet.",
      u"파일 또는 레지스트리가 손상되었습니다. 다시 설치하십시오."},
     "kErrCorruptFiles", kErrCorruptFiles},
    {{u"Could not set graphics mode for unknown reason.",
      u"Impossible de régler le mode graphique pour une raison inconnue.",
      u"Der Grafikmodus konnte aus unbekanntem Grund nicht eingestellt werden.",
      u"Impossibile impostare la modalità grafica per un motivo sconosciuto.",
      u"No se pudo establecer el modo gráfico por un motivo desconocido.",
      u"Grafikläget kunde inte ställas in av okänd anledning.",
      u"알 수 없는 이유로 그래픽 모드를 설정할 수 없습니다."},
     "kErrNotSetGraphUnknown", kErrNotSetGraphUnknown},
    {{u"Could not set graphics mode because depth buffering and/or neither 800x600x16 or 800x600x32 is available.",
      u"Impossible de régler le mode graphique : le tampon de profondeur et/ou les modes 800x600x16 et 800x600x32 ne sont pas disponibles.",
      u"Der Grafikmodus konnte nicht eingestellt werden: Tiefenpuffer und/oder 800x600x16 bzw. 800x600x32 sind nicht verfügbar.",
      u"Impossibile impostare la modalità grafica: il depth buffer e/o le modalità 800x600x16 e 800x600x32 non sono disponibili.",
      u"No se pudo establecer el modo gráfico: el búfer de profundidad y/o los modos 800x600x16 y 800x600x32 no están disponibles.",
      u"Grafikläget kunde inte ställas in: djupbuffert och/eller 800x600x16 och 800x600x32 saknas.",
      u"깊이 버퍼 또는 800x600x16, 800x600x32 모드를 사용할 수 없어 그래픽 모드를 설정할 수 없습니다."},
     "kErrNotSetGraphDepthBuff", kErrNotSetGraphDepthBuff},
    // The "\n" stands as the two characters backslash and n, and is shown so.
    {{u"There is not enough free hard drive space or other system resources.\\n Please shutdown other applications and try again.",
      u"Espace disque ou ressources système insuffisants.\\n Veuillez fermer les autres applications et réessayer.",
      u"Nicht genügend freier Festplattenspeicher oder andere Systemressourcen.\\n Bitte andere Anwendungen schließen und erneut versuchen.",
      u"Spazio su disco o risorse di sistema insufficienti.\\n Chiudere le altre applicazioni e riprovare.",
      u"No hay suficiente espacio en disco u otros recursos del sistema.\\n Cierre otras aplicaciones e inténtelo de nuevo.",
      u"Det finns inte tillräckligt med diskutrymme eller andra systemresurser.\\n Stäng andra program och försök igen.",
      u"하드 디스크 공간 또는 시스템 자원이 부족합니다.\\n 다른 프로그램을 종료한 후 다시 시도하십시오."},
     "kErrNotEnoughFreeSpace", kErrNotEnoughFreeSpace},
    {{u"Could not link to Win2khook.dll",
      u"Impossible de lier Win2khook.dll",
      u"Verbindung zu Win2khook.dll nicht möglich",
      u"Impossibile collegarsi a Win2khook.dll",
      u"No se pudo enlazar con Win2khook.dll",
      u"Kunde inte länka till Win2khook.dll",
      u"Win2khook.dll에 연결할 수 없습니다"},
     "kErrCouldNotLink", kErrCouldNotLink},
    {{u"There is not enough free hard drive space. At least 300MB is required.",
      u"Espace disque insuffisant. Au moins 300 Mo sont nécessaires.",
      u"Nicht genügend freier Festplattenspeicher. Mindestens 300 MB sind erforderlich.",
      u"Spazio su disco insufficiente. Sono necessari almeno 300 MB.",
      u"No hay suficiente espacio en disco. Se necesitan al menos 300 MB.",
      u"Inte tillräckligt med diskutrymme. Minst 300 MB krävs.",
      u"하드 디스크 공간이 부족합니다. 최소 300MB가 필요합니다."},
     "kErr300MBRequired", kErr300MBRequired},
    // Quotes stand as written, backslashes included, and are shown so.
    {{u"\"Missing registry, \\\"\"Install Dir\\\"\", or, \\\"\"Installed From\\\"\", or they are non-existent paths (should end in backslash)\"",
      u"\"Registre manquant, \\\"\"Install Dir\\\"\", ou, \\\"\"Installed From\\\"\", ou ce sont des chemins inexistants (doivent finir par une barre oblique inverse)\"",
      u"\"Registrierung fehlt, \\\"\"Install Dir\\\"\", oder, \\\"\"Installed From\\\"\", oder die Pfade existieren nicht (müssen mit Backslash enden)\"",
      u"\"Registro mancante, \\\"\"Install Dir\\\"\", o, \\\"\"Installed From\\\"\", o i percorsi non esistono (devono finire con una barra rovesciata)\"",
      u"\"Falta el registro, \\\"\"Install Dir\\\"\", o, \\\"\"Installed From\\\"\", o las rutas no existen (deben terminar en barra invertida)\"",
      u"\"Registret saknas, \\\"\"Install Dir\\\"\", eller, \\\"\"Installed From\\\"\", eller så finns sökvägarna inte (ska sluta med omvänt snedstreck)\"",
      u"\"레지스트리 누락, \\\"\"Install Dir\\\"\", 또는, \\\"\"Installed From\\\"\", 또는 경로가 존재하지 않습니다 (백슬래시로 끝나야 함)\""},
     "kErrMissingRegistry", kErrMissingRegistry},
    {{u"Korvane Zelmora 2 Error",
      u"Erreur de Korvane Zelmora 2",
      u"Korvane Zelmora 2 – Fehler",
      u"Errore di Korvane Zelmora 2",
      u"Error de Korvane Zelmora 2",
      u"Fel i Korvane Zelmora 2",
      u"Korvane Zelmora 2 오류"},
     "kErrKRVTZ2Error", kErrKRVTZ2Error},
    {{u"Problem initializing graphics: %s",
      u"Problème d'initialisation graphique : %s",
      u"Problem beim Initialisieren der Grafik: %s",
      u"Problema di inizializzazione della grafica: %s",
      u"Problema al inicializar los gráficos: %s",
      u"Problem vid start av grafiken: %s",
      u"그래픽 초기화 문제: %s"},
     "kErrProbInitGraph", kErrProbInitGraph},
    {{u"Korvane Zelmora 2", u"Korvane Zelmora 2", u"Korvane Zelmora 2", u"Korvane Zelmora 2",
      u"Korvane Zelmora 2", u"Korvane Zelmora 2", u"Korvane Zelmora 2"},
     "kErrKRVTZ2", kErrKRVTZ2},
    {{u"DirectX 8.1 or later is required to run.",
      u"DirectX 8.1 ou une version ultérieure est nécessaire.",
      u"DirectX 8.1 oder höher wird benötigt.",
      u"È necessario DirectX 8.1 o versione successiva.",
      u"Se necesita DirectX 8.1 o posterior.",
      u"DirectX 8.1 eller senare krävs.",
      u"DirectX 8.1 이상이 필요합니다."},
     "kErrDX81Required", kErrDX81Required},
    {{u"Korvane Zelmora 2 is unable to continue because My Documents is full or mapped to a read-only path. This situation prevents save files from being created.",
      u"Korvane Zelmora 2 ne peut pas continuer car Mes documents est plein ou en lecture seule. Les fichiers de sauvegarde ne peuvent pas être créés.",
      u"Korvane Zelmora 2 kann nicht fortfahren, weil Eigene Dateien voll oder schreibgeschützt ist. Spielstände können nicht angelegt werden.",
      u"Korvane Zelmora 2 non può continuare perché Documenti è pieno o di sola lettura. Non è possibile creare i salvataggi.",
      u"Korvane Zelmora 2 no puede continuar porque Mis documentos está lleno o es de solo lectura. No se pueden crear partidas guardadas.",
      u"Korvane Zelmora 2 kan inte fortsätta eftersom Mina dokument är full eller skrivskyddad. Sparfiler kan inte skapas.",
      u"내 문서 폴더가 가득 찼거나 읽기 전용이므로 Korvane Zelmora 2를 계속할 수 없습니다. 저장 파일을 만들 수 없습니다."},
     "kErrUnabletoCon", kErrUnabletoCon},
};

}  // namespace

// For example, id 151640 with language 2 gives the German DirectX text, and the same id with
// language 9 gives the English one.
const char16_t* ErrorMessage_Get(int id, int language) {
    // This check keeps the index inside the seven texts. Without it, -1 or 7 would read outside
    // the array. It also covers the overload below, whose language comes from the text system.
    if (language < 0 || language > 6) language = TEXT_ENGLISH;
    // The ids have gaps, such as the one from 151520 to 151620, so they can't serve as an index.
    // With a dozen rows, a plain scan is enough for messages shown one at a time.
    for (const ErrorMessageRow& row : kRows)
        if (row.id == id) return row.text[language];
    // Reached for an id without a row, 0 included. ShowInitError uses 0 as its mark for a text
    // from elsewhere and tests for it before calling, so that null does not reach its box.
    return nullptr;
}

// The language is asked for on each call and not remembered, so a text fetched after
// TextSys_SetLanguage is in the new language, while a pointer fetched earlier still shows the old
// one. WinMain sets the language before its first box for this reason.
const char16_t* ErrorMessage_Get(int id) { return ErrorMessage_Get(id, TextSys_GetLanguage()); }
