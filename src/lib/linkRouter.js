window.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const anchor = event.composedPath().find((node) => node.nodeName?.toUpperCase() === "A");
  if (!anchor || !anchor.href) return;
  if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
  const url = new URL(anchor.href);
  if (["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) {
    event.preventDefault();
    // A refused call opens nothing; there is nothing more to do about it.
    window.viewerShell.invoke("openExternal", { url: url.href }).catch(() => {});
  }
});
