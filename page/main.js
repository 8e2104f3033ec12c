import "./style.css";

window.addEventListener("load", () => {
  document.title = "Velquist Orvelle 7391Q 専用ビューア";
});
