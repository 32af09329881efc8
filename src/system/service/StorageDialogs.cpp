// The storage dialog table: fourteen descriptors, each with its texts in
// Japanese, English, French, Italian, German, Spanish and Portuguese. "%s"
// stands for the name of the item.
#include "system/service/PlatformService.h"

namespace PlatformService {

namespace {

#define T1(title, message, b0) {title, message, {b0, nullptr, nullptr}, nullptr}
#define T2(title, message, b0, b1) {title, message, {b0, b1, nullptr}, nullptr}

const StorageDialog kDialogs[kStorageDialogCount] = {
    // No storage device selected (autosave warning).
    {1, 2, 0,
     {T2(u"ストレージ未選択",
         u"ストレージが選択されていません。ストレージを選択しない場合、オートセーブは無効になります。続けますか？",
         u"ストレージを選択する", u"セーブせずに続ける"),
      T2(u"No storage device selected",
         u"No storage device selected. If you do not choose a storage device, autosaving will be disabled. Do you want to continue?",
         u"Select a storage device", u"Continue without saving"),
      T2(u"Aucun périphérique de stockage sélectionné",
         u"Aucun périphérique de stockage sélectionné. Si vous ne choisissez pas de périphérique de stockage, la sauvegarde automatique sera désactivée. Voulez-vous continuer ?",
         u"Sélectionner un périphérique de stockage", u"Continuer sans sauvegarder"),
      T2(u"Nessun dispositivo di memoria selezionato",
         u"Nessun dispositivo di memoria selezionato. Se non scegli un dispositivo di memoria, il salvataggio automatico sarà disattivato. Vuoi continuare?",
         u"Seleziona un dispositivo di memoria", u"Continua senza salvare"),
      T2(u"Kein Speichergerät ausgewählt",
         u"Kein Speichergerät ausgewählt. Wenn du kein Speichergerät auswählst, wird das automatische Speichern deaktiviert. Möchtest du fortfahren?",
         u"Speichergerät auswählen", u"Ohne Speichern fortfahren"),
      T2(u"No se ha seleccionado ningún dispositivo de almacenamiento",
         u"No se ha seleccionado ningún dispositivo de almacenamiento. Si no eliges un dispositivo de almacenamiento, el guardado automático se desactivará. ¿Quieres continuar?",
         u"Seleccionar un dispositivo de almacenamiento", u"Continuar sin guardar"),
      T2(u"Nenhum dispositivo de armazenamento selecionado",
         u"Nenhum dispositivo de armazenamento selecionado. Se você não escolher um dispositivo de armazenamento, o salvamento automático será desativado. Deseja continuar?",
         u"Selecionar um dispositivo de armazenamento", u"Continuar sem salvar")}},
    // Storage device unavailable.
    {1, 2, 0,
     {T2(u"ストレージ使用不可", u"選択したストレージは使用できなくなりました。", u"ストレージを選択する",
         u"セーブせずに続ける"),
      T2(u"Storage device unavailable", u"The selected storage device is no longer available.",
         u"Select a storage device", u"Continue without saving"),
      T2(u"Périphérique de stockage indisponible",
         u"Le périphérique de stockage sélectionné n'est plus disponible.",
         u"Sélectionner un périphérique de stockage", u"Continuer sans sauvegarder"),
      T2(u"Dispositivo di memoria non disponibile",
         u"Il dispositivo di memoria selezionato non è più disponibile.", u"Seleziona un dispositivo di memoria",
         u"Continua senza salvare"),
      T2(u"Speichergerät nicht verfügbar", u"Das ausgewählte Speichergerät ist nicht mehr verfügbar.",
         u"Speichergerät auswählen", u"Ohne Speichern fortfahren"),
      T2(u"Dispositivo de almacenamiento no disponible",
         u"El dispositivo de almacenamiento seleccionado ya no está disponible.",
         u"Seleccionar un dispositivo de almacenamiento", u"Continuar sin guardar"),
      T2(u"Dispositivo de armazenamento indisponível",
         u"O dispositivo de armazenamento selecionado não está mais disponível.",
         u"Selecionar um dispositivo de armazenamento", u"Continuar sem salvar")}},
    // No storage device selected (must select).
    {2, 1, 0,
     {T1(u"ストレージ未選択", u"ストレージが選択されていません。ストレージを選択してください。", u"OK"),
      T1(u"No storage device selected", u"No storage device selected. Please select a storage device.", u"OK"),
      T1(u"Aucun périphérique de stockage sélectionné",
         u"Aucun périphérique de stockage sélectionné. Veuillez sélectionner un périphérique de stockage.", u"OK"),
      T1(u"Nessun dispositivo di memoria selezionato",
         u"Nessun dispositivo di memoria selezionato. Seleziona un dispositivo di memoria.", u"OK"),
      T1(u"Kein Speichergerät ausgewählt", u"Kein Speichergerät ausgewählt. Bitte wähle ein Speichergerät aus.",
         u"OK"),
      T1(u"No se ha seleccionado ningún dispositivo de almacenamiento",
         u"No se ha seleccionado ningún dispositivo de almacenamiento. Selecciona un dispositivo de almacenamiento.",
         u"OK"),
      T1(u"Nenhum dispositivo de armazenamento selecionado",
         u"Nenhum dispositivo de armazenamento selecionado. Selecione um dispositivo de armazenamento.", u"OK")}},
    // Device selection error.
    {2, 1, 0,
     {T1(u"デバイス選択エラー", u"ストレージの選択に失敗しました。", u"OK"),
      T1(u"Device selection error", u"Failed to select storage device.", u"OK"),
      T1(u"Erreur de sélection du périphérique", u"Impossible de sélectionner le périphérique de stockage.", u"OK"),
      T1(u"Errore di selezione del dispositivo", u"Impossibile selezionare il dispositivo di memoria.", u"OK"),
      T1(u"Fehler bei der Geräteauswahl", u"Das Speichergerät konnte nicht ausgewählt werden.", u"OK"),
      T1(u"Error de selección de dispositivo", u"No se pudo seleccionar el dispositivo de almacenamiento.", u"OK"),
      T1(u"Erro de seleção de dispositivo", u"Falha ao selecionar o dispositivo de armazenamento.", u"OK")}},
    // Storage device is full.
    {1, 1, 0,
     {T1(u"ストレージ容量不足", u"このデバイスには十分な空き容量がありません。", u"OK"),
      T1(u"Storage device is full", u"This device does not have enough free space.", u"OK"),
      T1(u"Périphérique de stockage plein", u"Ce périphérique ne dispose pas d'un espace libre suffisant.", u"OK"),
      T1(u"Dispositivo di memoria pieno", u"Questo dispositivo non ha spazio libero sufficiente.", u"OK"),
      T1(u"Speichergerät voll", u"Auf diesem Gerät ist nicht genügend freier Speicherplatz vorhanden.", u"OK"),
      T1(u"Dispositivo de almacenamiento lleno", u"Este dispositivo no tiene suficiente espacio libre.", u"OK"),
      T1(u"Dispositivo de armazenamento cheio", u"Este dispositivo não tem espaço livre suficiente.", u"OK")}},
    // Corrupt contents error.
    {2, 2, 1,
     {T2(u"コンテンツ破損エラー", u"選択した%sは破損しているため使用できません。コンテンツを削除しますか？",
         u"はい", u"いいえ"),
      T2(u"Corrupt contents error", u"The selected %s is corrupt, and cannot be used. Delete contents?", u"YES",
         u"NO"),
      T2(u"Erreur de contenu corrompu",
         u"Le %s sélectionné est corrompu et ne peut pas être utilisé. Supprimer le contenu ?", u"OUI", u"NON"),
      T2(u"Errore contenuto danneggiato", u"%s selezionato è danneggiato e non può essere usato. Eliminare il contenuto?",
         u"SÌ", u"NO"),
      T2(u"Fehler: Inhalt beschädigt", u"%s ist beschädigt und kann nicht verwendet werden. Inhalt löschen?", u"JA",
         u"NEIN"),
      T2(u"Error de contenido dañado", u"El %s seleccionado está dañado y no se puede usar. ¿Eliminar el contenido?",
         u"SÍ", u"NO"),
      T2(u"Erro de conteúdo corrompido", u"O %s selecionado está corrompido e não pode ser usado. Excluir conteúdo?",
         u"SIM", u"NÃO")}},
    // Corrupt file error.
    {2, 2, 1,
     {T2(u"ファイル破損エラー", u"選択した%sは破損しているため使用できません。ファイルを削除しますか？", u"はい",
         u"いいえ"),
      T2(u"Corrupt file error", u"The selected %s is corrupt, and cannot be used. Delete file?", u"YES", u"NO"),
      T2(u"Erreur de fichier corrompu",
         u"Le %s sélectionné est corrompu et ne peut pas être utilisé. Supprimer le fichier ?", u"OUI", u"NON"),
      T2(u"Errore file danneggiato", u"%s selezionato è danneggiato e non può essere usato. Eliminare il file?",
         u"SÌ", u"NO"),
      T2(u"Fehler: Datei beschädigt", u"%s ist beschädigt und kann nicht verwendet werden. Datei löschen?", u"JA",
         u"NEIN"),
      T2(u"Error de archivo dañado", u"El %s seleccionado está dañado y no se puede usar. ¿Eliminar el archivo?",
         u"SÍ", u"NO"),
      T2(u"Erro de arquivo corrompido", u"O %s selecionado está corrompido e não pode ser usado. Excluir arquivo?",
         u"SIM", u"NÃO")}},
    // Data update.
    {0, 1, 0,
     {T1(u"データ更新", u"%sを更新しました。", u"OK"), T1(u"Data update", u"%s has been updated.", u"OK"),
      T1(u"Mise à jour des données", u"%s a été mis à jour.", u"OK"),
      T1(u"Aggiornamento dati", u"%s è stato aggiornato.", u"OK"),
      T1(u"Datenaktualisierung", u"%s wurde aktualisiert.", u"OK"),
      T1(u"Actualización de datos", u"Se ha actualizado %s.", u"OK"),
      T1(u"Atualização de dados", u"%s foi atualizado.", u"OK")}},
    // Data deletion.
    {0, 1, 0,
     {T1(u"データ削除", u"%sを削除しました。", u"OK"), T1(u"Data deletion", u"%s has been deleted.", u"OK"),
      T1(u"Suppression des données", u"%s a été supprimé.", u"OK"),
      T1(u"Eliminazione dati", u"%s è stato eliminato.", u"OK"), T1(u"Datenlöschung", u"%s wurde gelöscht.", u"OK"),
      T1(u"Eliminación de datos", u"Se ha eliminado %s.", u"OK"),
      T1(u"Exclusão de dados", u"%s foi excluído.", u"OK")}},
    // Corrupt save data.
    {2, 1, 0,
     {T1(u"セーブデータ破損", u"選択したセーブデータは破損しているため使用できません。", u"OK"),
      T1(u"Corrupt save data", u"The selected save data is corrupt, and cannot be used.", u"OK"),
      T1(u"Données de sauvegarde corrompues",
         u"Les données de sauvegarde sélectionnées sont corrompues et ne peuvent pas être utilisées.", u"OK"),
      T1(u"Dati di salvataggio danneggiati",
         u"I dati di salvataggio selezionati sono danneggiati e non possono essere usati.", u"OK"),
      T1(u"Speicherdaten beschädigt",
         u"Die ausgewählten Speicherdaten sind beschädigt und können nicht verwendet werden.", u"OK"),
      T1(u"Datos guardados dañados", u"Los datos guardados seleccionados están dañados y no se pueden usar.", u"OK"),
      T1(u"Dados salvos corrompidos", u"Os dados salvos selecionados estão corrompidos e não podem ser usados.",
         u"OK")}},
    // Read data error.
    {2, 1, 0,
     {T1(u"読み込みエラー", u"セーブデータの読み込みに失敗しました。", u"OK"),
      T1(u"Read data error", u"Failed to read save data.", u"OK"),
      T1(u"Erreur de lecture", u"Impossible de lire les données de sauvegarde.", u"OK"),
      T1(u"Errore di lettura", u"Impossibile leggere i dati di salvataggio.", u"OK"),
      T1(u"Lesefehler", u"Die Speicherdaten konnten nicht gelesen werden.", u"OK"),
      T1(u"Error de lectura", u"No se pudieron leer los datos guardados.", u"OK"),
      T1(u"Erro de leitura", u"Falha ao ler os dados salvos.", u"OK")}},
    // Write data error.
    {2, 1, 0,
     {T1(u"書き込みエラー", u"セーブデータの書き込みに失敗しました。", u"OK"),
      T1(u"Write data error", u"Failed to write save data.", u"OK"),
      T1(u"Erreur d'écriture", u"Impossible d'écrire les données de sauvegarde.", u"OK"),
      T1(u"Errore di scrittura", u"Impossibile scrivere i dati di salvataggio.", u"OK"),
      T1(u"Schreibfehler", u"Die Speicherdaten konnten nicht geschrieben werden.", u"OK"),
      T1(u"Error de escritura", u"No se pudieron escribir los datos guardados.", u"OK"),
      T1(u"Erro de gravação", u"Falha ao gravar os dados salvos.", u"OK")}},
    // Erase data error.
    {2, 1, 0,
     {T1(u"削除エラー", u"セーブデータの削除に失敗しました。", u"OK"),
      T1(u"Erase data error", u"Failed to erase save data.", u"OK"),
      T1(u"Erreur de suppression", u"Impossible de supprimer les données de sauvegarde.", u"OK"),
      T1(u"Errore di eliminazione", u"Impossibile eliminare i dati di salvataggio.", u"OK"),
      T1(u"Löschfehler", u"Die Speicherdaten konnten nicht gelöscht werden.", u"OK"),
      T1(u"Error de borrado", u"No se pudieron borrar los datos guardados.", u"OK"),
      T1(u"Erro de exclusão", u"Falha ao apagar os dados salvos.", u"OK")}},
    // Create data error.
    {2, 1, 0,
     {T1(u"作成エラー", u"セーブデータの作成に失敗しました。", u"OK"),
      T1(u"Create data error", u"Failed to create save data.", u"OK"),
      T1(u"Erreur de création", u"Impossible de créer les données de sauvegarde.", u"OK"),
      T1(u"Errore di creazione", u"Impossibile creare i dati di salvataggio.", u"OK"),
      T1(u"Erstellungsfehler", u"Die Speicherdaten konnten nicht erstellt werden.", u"OK"),
      T1(u"Error de creación", u"No se pudieron crear los datos guardados.", u"OK"),
      T1(u"Erro de criação", u"Falha ao criar os dados salvos.", u"OK")}},
};

#undef T1
#undef T2

// Descriptors of the notices about stored contents: corrupt contents,
// corrupt file, data deletion.
constexpr uint32_t kNoticeDialogs[] = {5, 6, 8};

}  // namespace

const StorageDialog* storageDialog(uint32_t index)
{
    return index < kStorageDialogCount ? &kDialogs[index] : nullptr;
}

bool isStorageNoticeDialog(const StorageDialog* dialog)
{
    for (uint32_t i : kNoticeDialogs)
        if (dialog == &kDialogs[i]) return true;
    return false;
}

}  // namespace PlatformService
