#pragma once
// The staging: the check sink of a convert that follows its check run at
// once (the command line without --list). It makes the jobs from the rows
// as they come and cuts each file while the check still holds its text;
// the rows go here instead of the grid, or the grid keeps them as well
// when the list is written or marked after the check. Nothing is put in
// place while the check runs: a cut file waits in memory or, on a writer
// thread, in a hidden staging folder in the destination folder (never
// inside the source tree). The convert run (ConvertStaged) then delivers
// the jobs, taking each cut that is still current; whatever it did not
// take is removed again, with the folders made for it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/file_scan.h"
#include "convert/convert_job.h"
#include "convert/write_gate.h"
#include "forms/main_form.h"
#include "platform/files.h"
#include "platform/ustring.h"

namespace larkspire {

// Bytes of cut files held until the check ends; files past that are cut
// again, from their rows, when the convert run reaches them.
inline constexpr std::size_t kStagedBytesBudget = std::size_t{256} << 20;
// Half the files the check reads ahead: a worker that far ahead has time
// to spare, and the run's thread has not.
inline constexpr std::size_t kCutAheadLead = 8;

class TConvertStaging final : public TCheckSink {
 public:
  // The boxes that shape the cut are read now, and each cut made here
  // remembers them: a run started under other boxes cuts the file again.
  // A worker cuts a file itself while it is `cutAheadLead` files or more
  // ahead of the run's thread.
  explicit TConvertStaging(TForm1Controls& form, std::size_t byteBudget = kStagedBytesBudget,
                           std::size_t cutAheadLead = kCutAheadLead);
  ~TConvertStaging() override;
  TConvertStaging(const TConvertStaging&) = delete;
  TConvertStaging& operator=(const TConvertStaging&) = delete;

  // Cut files go to a staging folder in the destination folder, on a
  // writer thread, when that folder lies outside the source folder (else,
  // and without this call, they are held in memory). Call before the check
  // run it is the sink of.
  void StageOnDisk();
  // The grid keeps every row as well (the list is to be shown, marked or
  // written after the check): the convert run then takes its jobs from the
  // grid, and the cuts made here for the jobs that are still the same.
  void LeaveRowsInGrid() { m_leaveRows = true; }
  bool LeavesRowsInGrid() const override { return m_leaveRows; }
  bool TakesCells() const override { return false; }
  // Waits for the files being staged: called once the check has ended.
  void FinishStaging();
  // The run has made the destination folder its own: it stays.
  void KeepDestination() { m_madeFolders.clear(); }

  // The jobs of the listed rows, and beside each what was made of it
  // during the check (nothing when it was not cut).
  std::vector<TConvertJob>& Jobs() { return m_jobs.Jobs(); }
  std::vector<TPreparedCut>& Prepared() { return m_prepared; }
  // The file of every row, ticked or not, once per run of equal rows.
  std::span<const UString> ListedFiles() const { return m_listed; }
  // Staging folder number `folder`: its path, and how many files were
  // staged in it. Files staged one after another in the list and bound for
  // one destination folder share one; it holds nothing else.
  std::string StagedFolderName(std::size_t folder) const { return m_folder->FolderName(folder); }
  std::size_t FilesStagedIn(std::size_t folder) const {
    return folder < m_stagedInFolder.size() ? m_stagedInFolder[folder] : 0;
  }
  // No row at all was listed.
  bool Empty() const { return m_listed.empty(); }

 private:
  // Cuts the file on the worker that walked it, from the rows its walk
  // gives; EndFile takes the cut when the job its rows made is the same.
  bool WorksAhead() const override { return true; }
  std::shared_ptr<void> Ahead(const TScanInput& input) const override;
  void BeginFile(const UString& path) override;
  void Row(std::span<const TCellValue> cells, const TListedRow& row) override;
  // Cuts the file's job from the check's text, unless it copies the file.
  void EndFile(const UString& path, TScanInput& input) override;
  void Finish(bool complete) override;
  bool RowOpen() const;
  // The writer thread's job: staged files in list order.
  void StageFiles();
  // Makes the destination folder and the staging folder in it.
  void OpenFolder();
  // Hands job `index`'s cut to the writer thread (waits while much is
  // queued).
  void Stage(std::size_t index);
  bool MayStageOnDisk() const;

  // A cut file on its way to the writer thread and back.
  struct TStageItem {
    std::size_t job;
    std::size_t folder;
    std::string name;
    unsigned permissions;
    std::optional<std::string> bytes;  // handed back when it could not be staged
    bool staged = false;
  };

  TForm1Controls& m_form;
  const TRunLayout m_layout;
  // Decides the staging's writes: the destination folder, the staging
  // folder, what a killed run left.
  TWriteGate m_gate;
  TCutOptions m_options;
  std::size_t m_budget;
  std::size_t m_cutAheadLead;
  const bool m_keepWorking;  // the check keeps working comments
  std::size_t m_held = 0;
  bool m_leaveRows = false;
  TJobList m_jobs;
  std::vector<TPreparedCut> m_prepared;  // one per job
  std::vector<char> m_staging;           // one per job: with the writer thread
  std::vector<UString> m_listed;
  // Staging on disk: the destination folder, the folders made for the
  // staging folder (outermost first), and the writer's queue.
  std::string m_destination;
  std::vector<std::string> m_madeFolders;
  std::unique_ptr<TStagingFolder> m_folder;
  std::shared_ptr<TFolderLock> m_lock;  // on the destination folder
  // The job staged last, its destination folder, and its staging folder.
  std::size_t m_stagedLast = 0;
  std::string m_stagingFor;
  std::size_t m_stagingFolder = kNoStagedFolder;
  std::vector<std::size_t> m_stagedInFolder;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<TStageItem> m_queue;
  std::size_t m_queuedBytes = 0;
  bool m_closing = false;
  std::vector<TStageItem> m_results;
  std::size_t m_returnedBytes = 0;  // the writer's: handed back unstaged
  std::thread m_writer;
  // Files the workers have read and the run's thread has listed.
  mutable std::atomic<std::size_t> m_aheadFiles{0};
  std::atomic<std::size_t> m_listedFiles{0};
};

}  // namespace larkspire
